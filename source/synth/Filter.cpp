/*
 * Keeps the cutoff the models compute from within its limits, tells them when to recompute, and
 * evaluates the tanh approximant for huge inputs.
 */
#include "synth/Filter.h"

#include <algorithm>
#include <cfloat>

float tanhApproxForLargeInput (float z) noexcept
{
    if (std::isnan (z))
        return z;

    // Turns an infinite input into the largest finite float, so the result stays finite, near
    // FLT_MAX / 28.
    const float limited = std::clamp (z, -FLT_MAX, FLT_MAX);
    const float w = 1.0f / (limited * limited);   // 0 once z^2 overflows
    return limited * (((135135.0f * w + 17325.0f) * w + 378.0f) * w + 1.0f)
         / (((135135.0f * w + 62370.0f) * w + 3150.0f) * w + 28.0f);
}

void Filter::setSampleRate (double newSampleRate)
{
    // No limited cutoff equals -1, so the next refresh with a usable rate reports a change.
    lastCutoff = -1.0;

    const bool usable = std::isfinite (newSampleRate) && newSampleRate > 0.0
                     && std::isfinite (1.0 / newSampleRate) && std::isfinite (2.0 * newSampleRate);
    if (! usable)
        return;

    sampleRate = newSampleRate;
    inverseSampleRate = 1.0 / newSampleRate;
    cutoffCeiling = maximumCutoffRatio * newSampleRate;
}

bool Filter::refreshCurrentCutoff() noexcept
{
    const double requested = std::isnan (cutoff) ? currentCutoff : cutoff;

    double limited = requested;
    if (limited > maximumCutoff)
        limited = maximumCutoff;
    else if (limited < minimumCutoff)
        limited = minimumCutoff;

    // Applied last, so the rate's ceiling wins over both fixed limits: 15,280 Hz at a 32 kHz rate.
    if (limited > cutoffCeiling)
        limited = cutoffCeiling;

    currentCutoff = limited;

    if (sampleRate <= 0.0 || currentCutoff == lastCutoff)
        return false;

    lastCutoff = currentCutoff;
    return true;
}
