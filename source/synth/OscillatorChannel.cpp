// One oscillator channel of a voice; see the header for its owner and thread.
#include "synth/OscillatorChannel.h"

#include "synth/SmoothedTarget.h"

#include <algorithm>
#include <cmath>

namespace
{
// 2^(cents / 1200) as the control-rate pitch update computes it: the [4/4] Padé
// form of exp, which has no real pole, so every input gives a positive ratio.
double padeExp (double x) noexcept
{
    const double numerator = (((x + 20.0) * x + 180.0) * x + 840.0) * x + 1680.0;
    const double denominator = (((x - 20.0) * x + 180.0) * x - 840.0) * x + 1680.0;
    return numerator / denominator;
}

float limitFrequency (float hz) noexcept
{
    // NaN and negative frequencies give 0.
    return hz > 0.0f ? std::min (hz, OscillatorChannel::frequencyCeiling) : 0.0f;
}
} // namespace

void OscillatorChannel::aimPanner (float pan) noexcept
{
    panner.pan = std::clamp (pan, -1.0f, 1.0f);
    panner.update();
}

void OscillatorChannel::mixInto (const float* wave, int numSamples, float* left, float* right) noexcept
{
    float pannedAt = lastPan;
    const auto nextGainAndPan = [&]() __attribute__ ((always_inline))
    {
        const float gain = gainSmoother.getNextValue();
        const float pan = panSmoother.getNextValue();
        if (pan != pannedAt)
            aimPanner (pan);
        pannedAt = pan;
        return gain;
    };

    if (! gainSmoother.isSmoothing() && ! panSmoother.isSmoothing())
    {
        // Neither gain nor pan moves in this stretch (a smoother at rest
        // gives its target every sample): the same products, looked up once.
        const float gain = nextGainAndPan();
        const float leftGain = panner.leftGain, rightGain = panner.rightGain;
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += wave[i] * leftGain * gain;
            right[i] += wave[i] * rightGain * gain;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float gain = nextGainAndPan();
            left[i] += wave[i] * panner.leftGain * gain;
            right[i] += wave[i] * panner.rightGain * gain;
        }
    }
    lastPan = pannedAt;
}

void OscillatorChannel::rest (int numSamples) noexcept
{
    gainSmoother.skip (numSamples);
    const float pan = panSmoother.skip (numSamples);
    if (pan != lastPan)
    {
        aimPanner (pan);
        lastPan = pan;
    }
    oscillator.rest (numSamples);
}

void OscillatorChannel::updateControls (float cents, ConnectableValue& gain, ConnectableValue& pan, ConnectableValue& shape,
                                        bool compareWithApplied) noexcept
{
    if (cents != appliedCents)
    {
        const double x = (double) (cents / 1200.0f) * 0.69314718056;
        const auto f = (float) ((double) (float) oscillator.baseFrequency * padeExp (x));
        oscillator.setFrequency (limitFrequency (f));
        appliedCents = cents;
    }

    if (compareWithApplied)
    {
        setTargetWhenMoved (gainSmoother, gain.readFinalValue() * 2.0f);
        setTargetWhenMoved (panSmoother, pan.readFinalValue());
        const double s = shape.readFinalValue();
        if (std::abs (s - appliedShape) > 0.001)
        {
            oscillator.setShapeAmount (s);
            appliedShape = s;
        }
        return;
    }

    if (gain.changed)
        setSmoothedTarget (gainSmoother, gain.readFinalValue() * 2.0f);
    if (pan.changed)
        setSmoothedTarget (panSmoother, pan.readFinalValue());
    if (shape.changed)
        oscillator.setShapeAmount (shape.readFinalValue());
}
