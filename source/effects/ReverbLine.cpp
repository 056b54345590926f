/*
 * Sizes and empties one delay ring, tunes its read modulation once per block, and runs stretches
 * of allpass steps four samples at a time. prepare must come first, since the ring's length,
 * smoothing and scale all follow from the rate; beginBlock then sets the offset target and
 * oscillator that the block's read positions depend on. A cleared ring is zeroed piecemeal by
 * zeroEmptySlots, which shares liveSamples and zeroedAhead with the per-sample steps. Once
 * liveSamples reaches ringSize, runBehind may be used.
 */
#include "effects/ReverbLine.h"

#include "synth/ReferenceRate.h"
#include "synth/TwoPi.h"
#include <algorithm>
#include <emmintrin.h>
#include <juce_dsp/juce_dsp.h>

namespace
{
    // The network's constants are used as written (not full-precision π).
    constexpr float reverbPi = 3.14159f;

    float fastSin (float x) noexcept { return juce::dsp::FastMathApproximations::sin (x); }
}

// The read offset and the oscillator's state are left as they were; only the tuning is reset here.
void ReverbLine::prepare (int rate, float allpassGainValue, int span)
{
    gain = allpassGainValue;
    sampleScale = (float) referencerate::scaleAt ((double) rate);
    ringSize = juce::jmax (1, (int) std::lround (referenceRingSize * referencerate::scaleAt ((double) rate)));
    if ((int) ring.size() != ringSize)
        ring.assign ((size_t) ringSize, 0.0f);
    std::fill (ring.begin(), ring.end(), 0.0f);
    holdsOnlyZeros = true;
    quietWrites.markEmpty (ringSize);
    // Zeros just written count as live, so the whole-ring paths apply from the first step.
    liveSamples = ringSize;
    zeroedAhead = 0;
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
    // spanOn wraps by a single subtraction, so the span must not exceed the ring's length.
    readSpan = juce::jlimit (1, juce::jmax (1, ringSize - 2), span);
}

int ReverbLine::readSpanAt (int rate) noexcept
{
    auto span = 1;
    const auto ratio = referencerate::scaleAt ((double) rate);
    // The switch lies at the geometric middle between two powers: a ratio of 2 passes 1.41 but not
    // 2.83, giving 2.
    while (span < 1024 && ratio > (double) span * std::sqrt (2.0))
        span *= 2;
    return span;
}

int ReverbLine::zeroEmptySlots (int maxSlots) noexcept
{
    if (liveSamples >= ringSize)
        return 0;

    const auto empty = ringSize - liveSamples;
    // With 10 slots, 4 live, 2 zeroed ahead and lastWritten 7, a call for 3 zeroes slots 0 to 2;
    // the next finds 1 left.
    const auto zeroed = std::max (0, std::min (maxSlots, empty - zeroedAhead));
    auto remaining = zeroed;
    auto slot = (lastWritten + 1 + zeroedAhead) % ringSize;
    while (remaining > 0)
    {
        const auto run = std::min (remaining, ringSize - slot);
        std::fill_n (ring.data() + slot, run, 0.0f);
        zeroedAhead += run;
        remaining -= run;
        slot = 0;
    }

    if (zeroedAhead >= empty)
    {
        liveSamples = ringSize;
        zeroedAhead = 0;
    }
    return zeroed;
}

void ReverbLine::beginBlock (float lengthFraction, float depth, float rate) noexcept
{
    // A longer fraction means a smaller offset: 0.25 of 50000 slots gives 37500.
    targetOffset = (double) ((float) ringSize - (float) ringSize * lengthFraction);

    // (written so that a NaN setting counts as changed; it then gives the same
    // oscillator again)
    if (! (depth == cachedDepth && rate == cachedRate))
    {
        increment = 2.0f * reverbPi * rate / (float) sampleRate;
        // The oscillator's state is not touched, so a new rate carries on from the present phase.
        oscillatorCoefficient = 2.0f * fastSin (increment / 2.0f);
        amplitude = depth * sampleScale;   // the depth is in reference samples
        cachedDepth = depth;
        cachedRate = rate;
    }
}

void ReverbLine::runBehind (const float* input, float* output, int count, const int* readIndices, const float* fractions,
                            int stride) noexcept
{
    jassert (liveSamples >= ringSize && count <= maxBehindCount);

    // The reads first: none of them meets a slot written below, so each
    // gives what its step would read.
    alignas (16) float a[maxBehindCount], b[maxBehindCount];
    auto* const samples = ring.data();
    const auto size = ringSize;
#pragma GCC unroll 4
    for (int n = 0; n < count; ++n)
    {
        const auto index = readIndices[n * stride];
        const auto next = spanOn (index, readSpan, size);
        a[n] = samples[index];
        b[n] = samples[next];
    }

    // Each lane's arithmetic is stepWholeRing's with clear reads, in its order.
    const auto lineGain = gain;
    const auto gains = _mm_set1_ps (lineGain), ones = _mm_set1_ps (1.0f);
    auto w = writeIndex + 1 == size ? 0 : writeIndex + 1;    // the slot step n writes
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        const auto* const f = fractions + n * stride;
        // _mm_set_ps takes the highest lane first, hence the reversed order.
        const auto fraction = _mm_set_ps (f[3 * stride], f[2 * stride], f[stride], f[0]);
        const auto before = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (ones, fraction), _mm_load_ps (a + n)),
                                        _mm_mul_ps (fraction, _mm_load_ps (b + n)));
        const auto written = _mm_add_ps (_mm_mul_ps (gains, before), _mm_loadu_ps (input + n));
        // Input is loaded before this store, so both may be the same array.
        _mm_storeu_ps (output + n, _mm_sub_ps (before, _mm_mul_ps (gains, written)));

        // A group crossing the ring's end is stored singly: from slot 8 of 10 it fills 8, 9, 0, 1.
        if (w + 4 <= size)
        {
            _mm_storeu_ps (samples + w, written);
            w = w + 4 == size ? 0 : w + 4;
        }
        else
        {
            alignas (16) float values[4];
            _mm_store_ps (values, written);
            for (const auto value : values)
            {
                samples[w] = value;
                w = w + 1 == size ? 0 : w + 1;
            }
        }
    }
    for (; n < count; ++n)
    {
        const auto f = fractions[n * stride];
        const auto before = (1.0f - f) * a[n] + f * b[n];
        const auto written = lineGain * before + input[n];
        output[n] = before - lineGain * written;
        samples[w] = written;
        w = w + 1 == size ? 0 : w + 1;
    }

    if (count > 0)
    {
        // w is already one past the last write, while writeIndex names the last slot written.
        writeIndex = w == 0 ? size - 1 : w - 1;
        lastWritten = writeIndex;
    }
}
