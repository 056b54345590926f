#include "synth/LadderFilter.h"

#include "synth/TwoPi.h"

namespace
{
using OutputWeights = LadderCoefficients::OutputWeights;

constexpr OutputWeights outputWeightsByMode[] = {
    { 0.0, 0.0, 0.0, 0.0, 1.0 },     // four-pole low-pass
    { 0.0, 0.0, 1.0, 0.0, 0.0 },     // two-pole low-pass
    { 0.0, 0.0, 4.0, -8.0, 4.0 },    // four-pole band-pass
    { 0.0, 2.0, -2.0, 0.0, 0.0 },    // two-pole band-pass
    { 1.0, -4.0, 6.0, -4.0, 1.0 },   // four-pole high-pass
    { 1.0, -2.0, 1.0, 0.0, 0.0 },    // two-pole high-pass
};

constexpr int numModes = (int) (sizeof (outputWeightsByMode) / sizeof (outputWeightsByMode[0]));
} // namespace

LadderCoefficients LadderCoefficients::compute (double g, double resonance, int mode) noexcept
{
    LadderCoefficients k;
    k.G = g / (1.0 + g);

    k.effectiveResonance = resonance;
    if (k.effectiveResonance < 0.0)
        k.effectiveResonance = 0.0;
    else if (k.effectiveResonance > LadderFilter::maximumResonance)
        k.effectiveResonance = LadderFilter::maximumResonance;

    // Every stage shares the same feedback weight, which damps the loop
    // strongly at low cutoffs: the ladder does not self-oscillate.
    k.stageBeta = (k.G / (1.0 + g)) * (k.G / (1.0 + g));

    k.gamma = k.G * k.G * k.G * k.G;
    k.alpha0 = 1.0 / (1.0 + k.effectiveResonance * k.gamma);

    k.weights = outputWeightsByMode[(mode >= 0 && mode < numModes) ? mode : LadderFilter::lowPass4];
    return k;
}

void LadderFilter::setResonance (double r)
{
    if (std::isnan (r))
        return;

    const double newResonance = r * maximumResonance;
    if (! sameBits (newResonance, resonance))
        lastCutoff = -1.0;
    resonance = newResonance;
}

void LadderFilter::setMode (int newMode) noexcept
{
    if (newMode != mode)
        lastCutoff = -1.0;
    mode = newMode;
}

void LadderFilter::updateCutoff()
{
    if (refreshCurrentCutoff())
        coefficients = Coefficients::compute (prewarpedGain (twopi::exact), resonance, mode);
}
