// One oscillator channel of a voice; see the header for its owner and thread.
#include "synth/OscillatorChannel.h"

#include "synth/SmoothedTarget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <immintrin.h>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
// 2^(cents / 1200) as the control-rate pitch update computes it: the [4/4] Padé
// form of exp, which has no real pole, so every input gives a positive ratio.
double padeExp (double x) noexcept
{
    // Both polynomials are in Horner form, and the denominator is the numerator taken at -x. So x
    // = 0 gives 1680 / 1680, exactly 1, and opposite inputs give reciprocal ratios.
    const double numerator = (((x + 20.0) * x + 180.0) * x + 840.0) * x + 1680.0;
    const double denominator = (((x - 20.0) * x + 180.0) * x - 840.0) * x + 1680.0;
    return numerator / denominator;
}

// The steady mix's samples from `from` on, one at a time: what the vector
// loops leave over.
template <typename SteadyGains>
forcedinline void mixOneByOne (const SteadyGains* gains, const float* const* waves, int count, int from, int numSamples,
                               float* left, float* right) noexcept
{
    // With from equal to numSamples nothing is written, so callers need no check for an empty
    // remainder.
    for (int i = from; i < numSamples; ++i)
    {
        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int n = 0; n < count; ++n)
        {
            sumLeft += waves[n][i] * gains[n].left * gains[n].gain;
            sumRight += waves[n][i] * gains[n].right * gains[n].gain;
        }
        left[i] = sumLeft;
        right[i] = sumRight;
    }
}

// A frequency of 30000 comes back as 21000, and so does positive infinity.
float limitFrequency (float hz) noexcept
{
    // NaN and negative frequencies give 0.
    return hz > 0.0f ? std::min (hz, OscillatorChannel::frequencyCeiling) : 0.0f;
}
} // namespace

void OscillatorChannel::aimPanner (float pan) noexcept
{
    // The clamp stays inside the panner: callers keep the raw smoother value in lastPan, so their
    // next comparison is raw against raw.
    panner.pan = std::clamp (pan, -1.0f, 1.0f);
    panner.update();
}

void OscillatorChannel::mixInto (const float* wave, int numSamples, float* left, float* right) noexcept
{
    // A local copy serves the per-sample loop and goes back to lastPan after it. The steady path
    // returns early because takeSteadyGains stores lastPan itself.
    float pannedAt = lastPan;
    const auto nextGainAndPan = [&]() __attribute__ ((always_inline))
    {
        const float gain = gainSmoother.getNextValue();
        const float pan = panSmoother.getNextValue();
        // The panner's gains are worked out again only on samples where the pan differs from the
        // one before, so a gain ramp with a still pan leaves the panner alone.
        if (pan != pannedAt)
            aimPanner (pan);
        pannedAt = pan;
        return gain;
    };

    if (isSteady())
    {
        // Neither gain nor pan moves in this stretch: the same products,
        // looked up once.
        const auto gains = takeSteadyGains();
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] += wave[i] * gains.left * gains.gain;
            right[i] += wave[i] * gains.right * gains.gain;
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // This call has to come before the panner's gains are read, since it may aim the panner
        // for this very sample.
        const float gain = nextGainAndPan();
        left[i] += wave[i] * panner.leftGain * gain;
        right[i] += wave[i] * panner.rightGain * gain;
    }
    lastPan = pannedAt;
}

// Call this only while isSteady() holds. One step of each smoother then stands for the whole
// stretch, whatever its length, because a smoother at rest returns its target again and again.
OscillatorChannel::SteadyGains OscillatorChannel::takeSteadyGains() noexcept
{
    const float gain = gainSmoother.getNextValue();
    const float pan = panSmoother.getNextValue();
    // A steady pan can still differ from lastPan, for instance when its smoother was set to a new
    // value without a ramp.
    if (pan != lastPan)
        aimPanner (pan);
    lastPan = pan;
    return { panner.leftGain, panner.rightGain, gain };
}

void OscillatorChannel::mixSteady (OscillatorChannel* const* steadyChannels, const float* const* waves, int count,
                                   int numSamples, float* left, float* right) noexcept
{
    // Mixing the channels one after another reads and writes the whole
    // stretch of the mix once per channel; here each sample's sum stays in a
    // register while every channel's product is added to it, in channel
    // order, from 0 as after clearing.
    constexpr int maxChannels = 8;
    jassert (count <= maxChannels);
    // The assertion is gone in release builds, so this bound keeps the fixed arrays from
    // overrunning. Channels past the eighth would be neither mixed nor stepped.
    count = std::min (count, maxChannels);
    std::array<SteadyGains, maxChannels> gains {};
    for (int n = 0; n < count; ++n)
        gains[(size_t) n] = steadyChannels[n]->takeSteadyGains();

    // The gains are taken before this branch, so the smoothers step once whichever path runs. The
    // wide version is compiled for AVX and must be reached only through this test.
    if (OscManager::wideLanesInUse())
    {
        mixSteadyWide (gains.data(), waves, count, numSamples, left, right);
        return;
    }

    // Declared outside the conditional block so that a build without SSE2 mixes every sample from
    // 0 in the scalar loop.
    int i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    __m128 leftGains[maxChannels], rightGains[maxChannels], channelGains[maxChannels];
    for (int n = 0; n < count; ++n)
    {
        leftGains[n] = _mm_set1_ps (gains[(size_t) n].left);
        rightGains[n] = _mm_set1_ps (gains[(size_t) n].right);
        channelGains[n] = _mm_set1_ps (gains[(size_t) n].gain);
    }
    // With 11 samples this covers 0 to 7 and leaves 8 to 10 to mixOneByOne.
    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 sumLeft = _mm_setzero_ps(), sumRight = _mm_setzero_ps();
        for (int n = 0; n < count; ++n)
        {
            const __m128 wave = _mm_loadu_ps (waves[n] + i);
            // The order, wave times pan gain and then times channel gain, matches the scalar
            // loops. Multiplying the two gains beforehand would round differently and change the
            // result's last bits.
            sumLeft = _mm_add_ps (sumLeft, _mm_mul_ps (_mm_mul_ps (wave, leftGains[n]), channelGains[n]));
            sumRight = _mm_add_ps (sumRight, _mm_mul_ps (_mm_mul_ps (wave, rightGains[n]), channelGains[n]));
        }
        _mm_storeu_ps (left + i, sumLeft);
        _mm_storeu_ps (right + i, sumRight);
    }
#endif
    mixOneByOne (gains.data(), waves, count, i, numSamples, left, right);
}

void OscillatorChannel::mixSteadyWide (const SteadyGains* gains, const float* const* waves, int count, int numSamples,
                                       float* left, float* right) noexcept
{
    // Eight samples at a time, then four, then one: a stretch of the usual
    // length between two control ticks leaves a few over.
    constexpr int maxChannels = 8;
    __m256 leftGains[maxChannels], rightGains[maxChannels], channelGains[maxChannels];
    // Relies on mixSteady having limited count to 8; there is no second check here.
    for (int n = 0; n < count; ++n)
    {
        leftGains[n] = _mm256_set1_ps (gains[n].left);
        rightGains[n] = _mm256_set1_ps (gains[n].right);
        channelGains[n] = _mm256_set1_ps (gains[n].gain);
    }
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
    {
        __m256 sumLeft = _mm256_setzero_ps(), sumRight = _mm256_setzero_ps();
        for (int n = 0; n < count; ++n)
        {
            const __m256 wave = _mm256_loadu_ps (waves[n] + i);
            sumLeft = _mm256_add_ps (sumLeft, _mm256_mul_ps (_mm256_mul_ps (wave, leftGains[n]), channelGains[n]));
            sumRight = _mm256_add_ps (sumRight, _mm256_mul_ps (_mm256_mul_ps (wave, rightGains[n]), channelGains[n]));
        }
        _mm256_storeu_ps (left + i, sumLeft);
        _mm256_storeu_ps (right + i, sumRight);
    }
    // At most seven samples remain after the loop above, so a group of four fits once at most.
    // With 15 samples, eight go above, four here and three one by one.
    if (i + 4 <= numSamples)
    {
        __m128 sumLeft = _mm_setzero_ps(), sumRight = _mm_setzero_ps();
        for (int n = 0; n < count; ++n)
        {
            const __m128 wave = _mm_loadu_ps (waves[n] + i);
            // All eight lanes hold the same gain, so the low half serves as the four-lane version
            // without another broadcast.
            sumLeft = _mm_add_ps (sumLeft, _mm_mul_ps (_mm_mul_ps (wave, _mm256_castps256_ps128 (leftGains[n])),
                                                       _mm256_castps256_ps128 (channelGains[n])));
            sumRight = _mm_add_ps (sumRight, _mm_mul_ps (_mm_mul_ps (wave, _mm256_castps256_ps128 (rightGains[n])),
                                                         _mm256_castps256_ps128 (channelGains[n])));
        }
        _mm_storeu_ps (left + i, sumLeft);
        _mm_storeu_ps (right + i, sumRight);
        i += 4;
    }
    mixOneByOne (gains, waves, count, i, numSamples, left, right);
}

void OscillatorChannel::rest (int numSamples) noexcept
{
    gainSmoother.skip (numSamples);
    // skip returns the value reached after numSamples steps, so the panner is aimed once, at the
    // final pan, instead of once per sample.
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
    // The comparison is exact and looks at the cents alone: a new baseFrequency with unchanged
    // cents does not pass it. Since appliedCents starts at 0, a first tick at 0 cents leaves the
    // oscillator's frequency as it was.
    if (cents != appliedCents)
    {
        // The factor is ln 2, turning octaves into an exponent for padeExp. 1200 cents give x of
        // about 0.693 and a ratio of about 2, so a base of 440 becomes about 880.
        const double x = (double) (cents / 1200.0f) * 0.69314718056;
        const auto f = (float) ((double) (float) oscillator.baseFrequency * padeExp (x));
        oscillator.setFrequency (limitFrequency (f));
        appliedCents = cents;
    }

    if (compareWithApplied)
    {
        // A gain value of 0.5 is unity here. The flag-driven path below uses the same doubling,
        // and the two must stay equal.
        setTargetWhenMoved (gainSmoother, gain.readFinalValue() * 2.0f);
        setTargetWhenMoved (panSmoother, pan.readFinalValue());
        const double s = shape.readFinalValue();
        // The difference is measured from the last applied shape, not the last one seen, so slow
        // drift still gets through: from 0.5, the values 0.5004 and 0.5008 are held back and
        // 0.5012 is applied.
        if (std::abs (s - appliedShape) > 0.001)
        {
            oscillator.setShapeAmount (s);
            appliedShape = s;
        }
        return;
    }

    // This path leaves appliedShape alone, so that field follows only the shapes applied by the
    // comparing path.
    if (gain.changed)
        setSmoothedTarget (gainSmoother, gain.readFinalValue() * 2.0f);
    if (pan.changed)
        setSmoothedTarget (panSmoother, pan.readFinalValue());
    if (shape.changed)
        oscillator.setShapeAmount (shape.readFinalValue());
}
