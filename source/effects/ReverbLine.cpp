#include "effects/ReverbLine.h"

#include "synth/ReferenceRate.h"
#include "synth/TwoPi.h"
#include <algorithm>
#include <juce_dsp/juce_dsp.h>

namespace
{
    // The network's constants are used as written (not full-precision π).
    constexpr float reverbPi = 3.14159f;

    float fastSin (float x) noexcept { return juce::dsp::FastMathApproximations::sin (x); }
}

void ReverbLine::prepare (int rate, float allpassGainValue)
{
    gain = allpassGainValue;
    sampleScale = (float) referencerate::scaleAt ((double) rate);
    ringSize = juce::jmax (1, (int) std::lround (referenceRingSize * referencerate::scaleAt ((double) rate)));
    if ((int) ring.size() != ringSize)
        ring.assign ((size_t) ringSize, 0.0f);
    std::fill (ring.begin(), ring.end(), 0.0f);
    quietWrites.markEmpty (ringSize);
    liveSamples = ringSize;
    writeIndex = lastWritten = 0;

    const auto p = std::exp (-(double) twopi::sixDigits / (double) rate);
    smoothingA = 1.0 - p;
    smoothingB = p;
    sampleRate = rate;
    increment = 2.0f * reverbPi * 0.1f / (float) rate;
    oscillatorCoefficient = 2.0f * fastSin (increment / 2.0f);
    amplitude = 100.0f * sampleScale;

    // A new rate needs a new oscillator coefficient at the next sample.
    cachedDepth = cachedRate = -1.0f;
}

void ReverbLine::beginBlock (float lengthFraction, float depth, float rate) noexcept
{
    targetOffset = (double) ((float) ringSize - (float) ringSize * lengthFraction);

    // (written so that a NaN setting counts as changed; it then gives the same
    // oscillator again)
    if (! (depth == cachedDepth && rate == cachedRate))
    {
        increment = 2.0f * reverbPi * rate / (float) sampleRate;
        oscillatorCoefficient = 2.0f * fastSin (increment / 2.0f);
        amplitude = depth * sampleScale;   // the depth is in reference samples
        cachedDepth = depth;
        cachedRate = rate;
    }
}
