// A voice's output stage; see the header for owner and thread.
#include "synth/VoiceOutput.h"

#include "synth/SmoothedTarget.h"

#include <algorithm>
#include <array>
#include <cmath>

void VoiceOutput::panGains (float target, int numSamples, float* gainsLeft, float* gainsRight) noexcept
{
    setTargetWhenMoved (panSmoother, target);
    const int panSamples = panSmoother.isSmoothing() ? numSamples : 1;
    for (int i = 0; i < panSamples; ++i)
    {
        panner.pan = std::clamp (panSmoother.getNextValue(), -1.0f, 1.0f);
        panner.update();
        gainsLeft[i] = panner.leftGain;
        gainsRight[i] = panner.rightGain;
    }
    // A smoother at rest gives its target every sample: one look serves the stretch.
    std::fill (gainsLeft + panSamples, gainsLeft + numSamples, gainsLeft[0]);
    std::fill (gainsRight + panSamples, gainsRight + numSamples, gainsRight[0]);
}

void VoiceOutput::write (int numSamples, const float* left, const float* right, const float* panLeft,
                         const float* panRight, float* outLeft, float* outRight) noexcept
{
    // Plain loops over the stretch, so that each runs several samples a step.
    jassert (numSamples <= maxStretch);
    std::array<float, maxStretch> pannedLeft, pannedRight;
    for (int i = 0; i < numSamples; ++i)
    {
        pannedLeft[(size_t) i] = left[i] * panLeft[i];
        pannedRight[(size_t) i] = right[i] * panRight[i];
    }
    if (outLeft != nullptr)
        for (int i = 0; i < numSamples; ++i)
            outLeft[i] += pannedLeft[(size_t) i];
    if (outRight != nullptr)
        for (int i = 0; i < numSamples; ++i)
            outRight[i] += pannedRight[(size_t) i];
    lastLeft = pannedLeft[(size_t) numSamples - 1];
    lastRight = pannedRight[(size_t) numSamples - 1];

    // A sounding voice stops this search at its last sample.
    int lastLoud = numSamples - 1;
    for (; lastLoud >= 0; --lastLoud)
        if (! (std::abs (pannedLeft[(size_t) lastLoud]) < silenceLevel && std::abs (pannedRight[(size_t) lastLoud]) < silenceLevel))
            break;

    // Samples in a row below silenceLevel up to the end of the stretch.
    quietSamples = lastLoud < 0 ? std::min (quietSamples + numSamples, quietSamplesToRest) : numSamples - 1 - lastLoud;
}

void VoiceOutput::rest (float target, int numSamples) noexcept
{
    setTargetWhenMoved (panSmoother, target);
    panSmoother.skip (numSamples);
}
