#include "effects/ModulatedDelay.h"

#include "effects/EffectMath.h"
#include "effects/ModulationLanes.h"
#include "effects/SteadySmoother.h"
#include "effects/WritablePages.h"
#include "synth/OscillatorMath.h"
#include "synth/ReferenceRate.h"
#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace
{
    int wrap (long long index, int length) noexcept
    {
        // Almost every index the line asks for lies less than one length past
        // its end, where one subtraction gives the remainder without a 64-bit
        // division on every sample.
        if (index >= 0 && index < 2LL * length)
            return (int) (index >= length ? index - length : index);

        const auto wrapped = index % length;
        return (int) (wrapped < 0 ? wrapped + length : wrapped);
    }

    // Butterworth designs need a cutoff below the Nyquist frequency; at the
    // usual rates every cutoff the parameters allow already is.
    double designableCutoff (float cutoff, int sampleRate) noexcept
    {
        return juce::jlimit (1.0, 0.49 * sampleRate, (double) cutoff);
    }
}

ModulatedDelay::ModulatedDelay (Voicing newVoicing, float initialFeedback, float initialMix)
    : voicing (newVoicing)
{
    voice.mix = initialMix;
    voice.settings.feedback = initialFeedback;
    initialSettings = voice.settings;
    initialTotalDepth = voice.totalDepth;
}

void ModulatedDelay::prepare (double sampleRate, int maximumBlockSize)
{
    integerSampleRate = juce::jmax (1, (int) sampleRate);
    const auto length = integerSampleRate + juce::jmax (1, maximumBlockSize);

    if (line.getNumSamples() != length)
    {
        line.setSize (2, length);
        line.clear();
        writePositions[0] = writePositions[1] = 0;
        for (auto& quiet : quietWrites)
            quiet.markEmpty (length);
    }

    runLength = juce::jmax (1, maximumBlockSize);
    delays.resize (2 * (size_t) runLength);

    // s += (t − s) / rate is s × (1 − 1/rate) + t / rate.
    const auto keep = 1.0 - 1.0 / integerSampleRate;
    smootherDecays.resize ((size_t) runLength + 1);
    smootherWeights.resize ((size_t) runLength);
    for (size_t n = 0; n < smootherDecays.size(); ++n)
        smootherDecays[n] = std::pow (keep, (double) n);
    for (size_t m = 0; m < (size_t) runLength; ++m)
        smootherWeights[m] = smootherDecays[m] / integerSampleRate;

    // The oscillators step several times a sample, each step as long as one
    // sample at 44.1 kHz when the effect runs at the reference rate. Their rate
    // follows the effect's, so the modulation runs at the same speed at every rate.
    const auto oscillatorRate = ModulationOscillator::defaultSampleRate * referencerate::scaleAt (sampleRate);
    voice.oscillator1.setSampleRate (oscillatorRate);
    voice.oscillator2.setSampleRate (oscillatorRate);

    voice.oscillator1.setShape (voice.settings.osc1Shape);
    voice.oscillator2.setShape (voice.settings.osc2Shape);
    updateParameters();
}

void ModulatedDelay::applySettings (const Settings& incoming, float newMix, float newTotalDepth) noexcept
{
    for (auto [target, value] : { std::pair { &voice.settings.feedback, incoming.feedback },
                                  std::pair { &voice.settings.lowPass, incoming.lowPass },
                                  std::pair { &voice.settings.highPass, incoming.highPass },
                                  std::pair { &voice.settings.osc1Rate, incoming.osc1Rate },
                                  std::pair { &voice.settings.osc1Depth, incoming.osc1Depth },
                                  std::pair { &voice.settings.osc1Phase, incoming.osc1Phase },
                                  std::pair { &voice.settings.osc2Rate, incoming.osc2Rate },
                                  std::pair { &voice.settings.osc2Depth, incoming.osc2Depth },
                                  std::pair { &voice.settings.osc2Phase, incoming.osc2Phase },
                                  std::pair { &voice.mix, newMix },
                                  std::pair { &voice.totalDepth, newTotalDepth } })
        assignIfFinite (*target, value);

    voice.settings.osc1Shape = incoming.osc1Shape;
    voice.settings.osc2Shape = incoming.osc2Shape;
    updateParameters();
}

ModulatedDelay::Modulation ModulatedDelay::currentModulation() const noexcept
{
    const auto k = voicing.rateFactor;
    const auto depthScale = voicing.isFlutter ? 0.5 * (double) voice.totalDepth : 0.5;
    return { (double) voice.settings.osc1Depth * depthScale, (double) voice.settings.osc2Depth * depthScale,
             (double) voice.settings.osc1Rate * k, (double) voice.settings.osc2Rate * k };
}

double ModulatedDelay::advanceSmoother (int channel) noexcept
{
    const auto [depth1, depth2, rate1, rate2] = currentModulation();

    const auto m1 = voice.oscillator1.getNextValue (rate1, 0.0);
    const auto m2 = voice.oscillator2.getNextValue (rate2, 0.0);
    auto target = depth1 * m1 + depth2 * m2;

    // The second channel reads the oscillators again at their phase offsets.
    if (channel == 1)
    {
        const auto phase1 = (double) voice.settings.osc1Phase, phase2 = (double) voice.settings.osc2Phase;
        const auto u1 = phase1 != 0.0 ? voice.oscillator1.getNextValue (rate1, phase1) + phase1 : m1;
        const auto u2 = phase2 != 0.0 ? voice.oscillator2.getNextValue (rate2, phase2) + phase2 : m2;
        target = depth1 * u1 + depth2 * u2;
    }

    auto& smoother = voice.smoothers[channel];
    smoother += (target - smoother) / integerSampleRate;
    return smoother * integerSampleRate;
}

namespace
{
    // A periodic shape's value at a phase (ModulationOscillator::valueAtPhase).
    double periodicValue (int shape, double cyclePhase, double shift) noexcept
    {
        switch (shape)
        {
            case ModulationOscillator::sine:  return ModulationOscillator::valueAtPhase<ModulationOscillator::sine> (cyclePhase, shift);
            case ModulationOscillator::tri:   return ModulationOscillator::valueAtPhase<ModulationOscillator::tri> (cyclePhase, shift);
            case ModulationOscillator::saw:   return ModulationOscillator::valueAtPhase<ModulationOscillator::saw> (cyclePhase, shift);
            default:                          return ModulationOscillator::valueAtPhase<ModulationOscillator::square> (cyclePhase, shift);
        }
    }

    bool isPeriodic (int shape) noexcept
    {
        return shape >= ModulationOscillator::sine && shape <= ModulationOscillator::square;
    }
}

void ModulatedDelay::takeSettingsAtOnce() noexcept
{
    if (integerSampleRate <= 0)
        return;

    for (int c = 0; c < 2; ++c)
        voice.smoothers[c] = settledSmoother (c);
}

double ModulatedDelay::settledSmoother (int channel) noexcept
{
    const auto [depth1, depth2, rate1, rate2] = currentModulation();
    const std::pair<ModulationOscillator*, double> oscillators[] { { &voice.oscillator1, rate1 }, { &voice.oscillator2, rate2 } };
    const double depths[] { depth1, depth2 };
    const double phaseOffsets[] { (double) voice.settings.osc1Phase, (double) voice.settings.osc2Phase };

    double settled = 0.0;
    for (size_t j = 0; j < 2; ++j)
    {
        auto& [oscillator, rate] = oscillators[j];
        // The second channel reads each oscillator at its phase offset (as
        // advanceSmoother), which steps it once more a sample.
        const double offset = channel == 1 ? phaseOffsets[j] : 0.0;
        const int shape = oscillator->getShape();
        double value = 0.0;

        if (isPeriodic (shape))
        {
            const double shift = 0.25 * offset;
            const double stepsPerSample = phaseOffsets[j] != 0.0 ? 3.0 : 2.0;
            value = steadysmoother::steadyValue ([shape, shift, offset] (double p) { return periodicValue (shape, p, shift) + offset; },
                                                 oscillator->getPhase(), stepsPerSample * oscillator->cycleIncrementAt (rate),
                                                 1.0 / integerSampleRate, std::array { shift, shift + 0.5 });
        }
        else
        {
            // A drifting or random shape has no steady course: its next value.
            value = offset != 0.0 ? oscillator->getNextValue (rate, offset) + offset : oscillator->getNextValue (rate, 0.0);
        }

        settled += depths[j] * value;
    }
    return settled;
}

void ModulatedDelay::updateParameters() noexcept
{
    voice.levelFactor = decibelsToFactor (voice.level);
    voice.feedbackFactor = decibelsToFactor (voice.settings.feedback);
    voice.wetShare = voicing.isFlutter ? 1.0f : voice.mix;

    if (integerSampleRate > 0)
    {
        advanceSmoother (0);
        advanceSmoother (1);
    }

    updateCoefficients();
    voice.oscillator1.setShape (voice.settings.osc1Shape);
    voice.oscillator2.setShape (voice.settings.osc2Shape);
}

void ModulatedDelay::updateCoefficients() noexcept
{
    if (integerSampleRate <= 0
        || (voice.settings.lowPass == voice.designedLowPass && voice.settings.highPass == voice.designedHighPass && integerSampleRate == voice.designedRate))
        return;

    const auto low = juce::IIRCoefficients::makeLowPass (integerSampleRate, designableCutoff (voice.settings.lowPass, integerSampleRate));
    const auto high = juce::IIRCoefficients::makeHighPass (integerSampleRate, designableCutoff (voice.settings.highPass, integerSampleRate));

    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].setCoefficients (low);
        highPass[c].setCoefficients (high);
    }

    voice.designedLowPass = voice.settings.lowPass;
    voice.designedHighPass = voice.settings.highPass;
    voice.designedRate = integerSampleRate;
}

namespace
{
    // The four neighbours' interpolation from the slot at or below the
    // position (i0, within the line) and the share t of the next one.
    [[gnu::always_inline]] inline float interpolateAt (const float* samples, int length, int i0, float t) noexcept
    {
        // ceil (position) is the next slot unless the position is whole.
        const auto next = [length] (int i) { return i + 1 == length ? 0 : i + 1; };
        const auto i1 = t > 0.0f ? next (i0) : i0;

        const auto yBefore = samples[i0 == 0 ? length - 1 : i0 - 1];
        const auto y0 = samples[i0];
        const auto y1 = samples[i1];
        const auto y2 = samples[next (i1)];

        return y0 + t * (1.5f * y1 - 0.5f * (yBefore + y0 + y2)) + t * t * 0.5f * (yBefore + y2 - y0 - y1);
    }

    [[gnu::noinline]] float readLineAnywhere (const float* samples, int length, double position) noexcept
    {
        if (! std::isfinite (position))
            position = 0.0;

        const auto below = std::floor (position);
        // One modulo for the whole neighbourhood.
        return interpolateAt (samples, length, wrap ((long long) below, length), (float) (position - below));
    }

    // The line of a channel read at a fractional position, interpolated
    // between four neighbouring samples. Takes the line's samples and length
    // as values: the run's stores into the line then cannot make the compiler
    // fetch them again. The positions a run asks for are positive (the
    // modulation can reach a little past the write position), where
    // truncation is the floor: the same slot and share as for any position.
    [[gnu::always_inline]] inline float readLine (const float* samples, int length, double position) noexcept
    {
        if (position >= 0.0 && position < 2147483647.0) [[likely]]
        {
            const auto whole = (int) position;
            const auto i0 = whole < length ? whole : (whole < 2 * length ? whole - length : whole % length);
            return interpolateAt (samples, length, i0, (float) (position - (double) whole));
        }
        return readLineAnywhere (samples, length, position);
    }
}

void ModulatedDelay::processChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto length = line.getNumSamples();
    const auto numSamples = buffer.getNumSamples();

    if (length == 0 || integerSampleRate <= 0 || delays.empty())
        return;

    const auto wetGain = std::sqrt (voice.wetShare);
    const auto dryGain = std::sqrt (1.0f - voice.wetShare);
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    for (int c = 0; c < 2; ++c)
        writtenLastBlock[c] = c < buffer.getNumChannels() ? numSamples : 0;

    float* blocks[2] {};
    for (int c = 0; c < channels; ++c)
    {
        blocks[c] = buffer.getWritePointer (c);
        auto* lineSamples = line.getWritePointer (c);

        // The copy ramps from the level factor of the previous copy to this
        // one's, so a change of level never steps in the line.
        const auto step = (voice.levelFactor - voice.lastLevelFactor) / (float) numSamples;
        for (int i = 0; i < numSamples; ++i)
            lineSamples[wrap ((long long) writePositions[c] + i, length)] = blocks[c][i] * (voice.lastLevelFactor + step * (float) i);
    }
    voice.lastLevelFactor = voice.levelFactor;

    // The oscillators' modulation of a run of samples first, then the line
    // for them (with the smoother, for the periodic shapes). Each sample's
    // oscillator steps form a chain that touches nothing of the line;
    // computed apart, the chains of consecutive samples overlap instead of
    // waiting for each other and for the filters'. A block that fits
    // in one run goes through both channels side by side (the second
    // channel's modulation still follows the first's); a longer one, one
    // channel after the other.
    const auto together = numSamples <= runLength ? channels : 1;
    for (int first = 0; first < channels; first += together)
    {
        for (int start = 0; start < numSamples; start += runLength)
        {
            const auto count = juce::jmin (runLength, numSamples - start);
            int starts[2] {};
            float* runBlocks[2] {};
            for (int k = 0; k < together; ++k)
            {
                starts[k] = wrap ((long long) writePositions[first + k] + start, length);
                runBlocks[k] = blocks[first + k] + start;
            }

            const auto smooth = modulateRun (first, together, count);

            if (together == 2)
                voicing.isFlutter ? processRun<true, 2> (first, runBlocks, starts, count, wetGain, dryGain, smooth)
                                  : processRun<false, 2> (first, runBlocks, starts, count, wetGain, dryGain, smooth);
            else
                voicing.isFlutter ? processRun<true, 1> (first, runBlocks, starts, count, wetGain, dryGain, smooth)
                                  : processRun<false, 1> (first, runBlocks, starts, count, wetGain, dryGain, smooth);
        }
    }

    for (int c = 0; c < channels; ++c)
        writePositions[c] = wrap ((long long) writePositions[c] + numSamples, length);
}

bool ModulatedDelay::modulateRun (int firstChannel, int numChannels, int count) noexcept
{
    if (! hasPeriodicShapes())
    {
        for (int k = 0; k < numChannels; ++k)
            for (int i = 0; i < count; ++i)
                delays[(size_t) (k * runLength + i)] = advanceSmoother (firstChannel + k);
        return false;
    }

    for (int k = 0; k < numChannels; ++k)
        computeTargets (firstChannel + k, count, delays.data() + k * runLength);
    return true;
}

namespace
{
    // Two biquads (lanes 0 and 1) stepping side by side, each exactly as
    // Biquad::processSingleSampleRaw on its own coefficients.
    struct FilterPair
    {
        template <typename Biquad>
        FilterPair (const Biquad& first, const Biquad& second) noexcept
        {
            for (int j = 0; j < 5; ++j)
                c[j] = _mm_setr_pd (first.b[j], second.b[j]);
            v1 = _mm_setr_pd (first.v1, second.v1);
            v2 = _mm_setr_pd (first.v2, second.v2);
        }

        __m128d process (__m128d in) noexcept
        {
            // The framework's snapping of tiny outputs, as Biquad::snapToZero.
            const auto raw = _mm_add_pd (_mm_mul_pd (c[0], in), v1);
            const auto magnitude = _mm_andnot_pd (_mm_set1_pd (-0.0), raw);
            const auto out = _mm_and_pd (raw, _mm_cmpgt_pd (magnitude, _mm_set1_pd (1.0e-8)));

            v1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (c[1], in), _mm_mul_pd (c[3], out)), v2);
            v2 = _mm_sub_pd (_mm_mul_pd (c[2], in), _mm_mul_pd (c[4], out));
            return out;
        }

        template <typename Biquad>
        void storeInto (Biquad& first, Biquad& second) const noexcept
        {
            first.v1 = _mm_cvtsd_f64 (v1);
            second.v1 = _mm_cvtsd_f64 (_mm_unpackhi_pd (v1, v1));
            first.v2 = _mm_cvtsd_f64 (v2);
            second.v2 = _mm_cvtsd_f64 (_mm_unpackhi_pd (v2, v2));
        }

        __m128d c[5], v1, v2;
    };
}

template <bool isFlutter, int numChannels>
void ModulatedDelay::processRun (int firstChannel, float* const* blocks, const int* starts, int count, float wetGain, float dryGain,
                                 bool smooth) noexcept
{
    const auto length = line.getNumSamples();
    constexpr auto side = (size_t) numChannels;
    float* lines[side];
    const double* runDelays[side];
    Biquad lows[side], highs[side];
    int at[side];
    double smoothed[side];
    for (int k = 0; k < numChannels; ++k)
    {
        lines[k] = line.getWritePointer (firstChannel + k);
        runDelays[k] = delays.data() + k * runLength;
        lows[k] = lowPass[firstChannel + k];
        highs[k] = highPass[firstChannel + k];
        at[k] = starts[k];
        smoothed[k] = voice.smoothers[firstChannel + k];
    }
    const auto feedback = voice.feedbackFactor, ceiling = voice.feedbackCeiling;

    // The smoother of a target is a chain of a division a sample; stepped
    // here, it overlaps the filters' chains instead of running before them.
    const auto rate = (double) integerSampleRate;
    const auto delayOf = [smooth, rate, &smoothed, &runDelays] (int k, int i)
    {
        if (! smooth)
            return runDelays[k][i];
        smoothed[k] += (runDelays[k][i] - smoothed[k]) / rate;
        return smoothed[k] * rate;
    };
    const auto keepSmoothers = [&]
    {
        if (smooth)
            for (int k = 0; k < numChannels; ++k)
                voice.smoothers[firstChannel + k] = smoothed[k];
    };

    if constexpr (numChannels == 2)
    {
        // The two channels' filters in two lanes of a register, each lane's
        // arithmetic that of its channel's scalar steps.
        FilterPair low (lows[0], lows[1]), high (highs[0], highs[1]);
        const auto wetGains = _mm_set1_ps (wetGain), dryGains = _mm_set1_ps (dryGain);
        const auto ceilings = _mm_set1_ps (ceiling), floors = _mm_set1_ps (-ceiling);
        for (int i = 0; i < count; ++i)
        {
            const auto delayed0 = readLine (lines[0], length, (double) at[0] - delayOf (0, i) + length);
            const auto delayed1 = readLine (lines[1], length, (double) at[1] - delayOf (1, i) + length);
            const auto wet = _mm_cvtpd_ps (high.process (low.process (_mm_cvtps_pd (_mm_mul_ps (wetGains, _mm_setr_ps (delayed0, delayed1, 0.0f, 0.0f))))));

            auto x = _mm_setr_ps (blocks[0][i], blocks[1][i], 0.0f, 0.0f);
            if constexpr (! isFlutter)
                x = _mm_mul_ps (x, _mm_set1_ps (0.5f));
            const auto sum = _mm_add_ps (_mm_mul_ps (dryGains, x), wet);
            const auto out = isFlutter ? sum : _mm_mul_ps (_mm_set1_ps (2.0f), sum);
            // min (ceiling, max (−ceiling, out)) is jlimit (−ceiling, ceiling, out), a NaN included.
            const auto fed = isFlutter ? _mm_min_ps (ceilings, _mm_max_ps (floors, out)) : out;

            const float outs[2] = { _mm_cvtss_f32 (out), _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1)) };
            const float feds[2] = { _mm_cvtss_f32 (fed), _mm_cvtss_f32 (_mm_shuffle_ps (fed, fed, 1)) };
            for (int k = 0; k < 2; ++k)
            {
                blocks[k][i] = outs[k];
                lines[k][at[k]] += feedback * feds[k];
                at[k] = at[k] + 1 == length ? 0 : at[k] + 1;
            }
        }

        low.storeInto (lowPass[firstChannel], lowPass[firstChannel + 1]);
        high.storeInto (highPass[firstChannel], highPass[firstChannel + 1]);
        keepSmoothers();
        return;
    }

    // The filters work on copies here: the stores into the line could
    // otherwise be their states, for all the compiler knows.
    for (int i = 0; i < count; ++i)
    {
        for (int k = 0; k < numChannels; ++k)
        {
            const auto x = isFlutter ? blocks[k][i] : blocks[k][i] * 0.5f;
            const auto delayed = readLine (lines[k], length, (double) at[k] - delayOf (k, i) + length);

            const auto wet = (float) highs[k].processSingleSampleRaw (lows[k].processSingleSampleRaw (wetGain * delayed));

            const auto out = isFlutter ? dryGain * x + wet : 2.0f * (dryGain * x + wet);
            blocks[k][i] = out;
            lines[k][at[k]] += feedback * (isFlutter ? juce::jlimit (-ceiling, ceiling, out) : out);
            at[k] = at[k] + 1 == length ? 0 : at[k] + 1;
        }
    }

    for (int k = 0; k < numChannels; ++k)
    {
        lowPass[firstChannel + k] = lows[k];
        highPass[firstChannel + k] = highs[k];
    }
    keepSmoothers();
}

namespace
{
    // The calls' targets for one pair of shapes: each call's phase steps (a
    // chain of additions that waits for the one before) and its values (work
    // off that chain) in one loop, so the values are computed while the chain
    // waits. Lane 0 holds the first oscillator, lane 1 the second.
    struct TargetStreams
    {
        double phases[2];
        double increments[2];
        int stepsPerCall[2];
        __m128d depths, shifts, offsets;
    };

    // One call's oscillator steps: one addition and wrap a step, exactly as
    // the oscillators step.
    [[gnu::always_inline]] inline void stepCall (double& phase1, double& phase2, double increment1, double increment2, int steps1,
                                                 int steps2) noexcept
    {
        phase1 = modulationlanes::stepPhase (phase1, increment1);
        if (steps1 == 2)
            phase1 = modulationlanes::stepPhase (phase1, increment1);
        phase2 = modulationlanes::stepPhase (phase2, increment2);
        if (steps2 == 2)
            phase2 = modulationlanes::stepPhase (phase2, increment2);
    }

    // Two sines' calls with AVX, two calls a register: their phases first
    // (the same chain of steps), then the values of two calls at once, each
    // lane's arithmetic that of valuesAtPhases and the sums that of
    // targetsOfShapes, operation for operation.
    [[gnu::target ("avx")]] void targetsOfSinesWide (TargetStreams& streams, int numCalls, double* targets) noexcept
    {
        auto phase1 = streams.phases[0], phase2 = streams.phases[1];
        const auto increment1 = streams.increments[0], increment2 = streams.increments[1];
        const auto steps1 = streams.stepsPerCall[0], steps2 = streams.stepsPerCall[1];
        const auto shifts = _mm256_set_m128d (streams.shifts, streams.shifts);
        const auto depths = _mm256_set_m128d (streams.depths, streams.depths);
        const auto offsets = _mm256_set_m128d (streams.offsets, streams.offsets);

        constexpr int chunk = 64;
        alignas (32) double phases[2 * chunk];
        for (int from = 0; from < numCalls; from += chunk)
        {
            const auto count = std::min (chunk, numCalls - from);
            for (int i = 0; i < count; ++i)
            {
                stepCall (phase1, phase2, increment1, increment2, steps1, steps2);
                phases[2 * i] = phase1;
                phases[2 * i + 1] = phase2;
            }

            // (an odd last call alone, in the lower half)
            for (int i = 0; i < count; i += 2)
            {
                const auto pair = i + 1 < count ? _mm256_load_pd (phases + 2 * i)
                                                : _mm256_set_m128d (_mm_load_pd (phases + 2 * i), _mm_load_pd (phases + 2 * i));
                const auto terms = _mm256_mul_pd (depths, _mm256_add_pd (modulationlanes::sineValuesWide (pair, shifts), offsets));
                const auto first = _mm256_castpd256_pd128 (terms), second = _mm256_extractf128_pd (terms, 1);
                const auto sums = _mm_add_pd (_mm_add_pd (_mm_setzero_pd(), _mm_unpacklo_pd (first, second)), _mm_unpackhi_pd (first, second));
                if (i + 1 < count)
                    _mm_storeu_pd (targets + from + i, sums);
                else
                    _mm_store_sd (targets + from + i, sums);
            }
        }

        streams.phases[0] = phase1;
        streams.phases[1] = phase2;
    }

    template <int shape1, int shape2>
    void targetsOfShapes (TargetStreams& streams, int numCalls, double* targets) noexcept
    {
        if constexpr (shape1 == ModulationOscillator::sine && shape2 == ModulationOscillator::sine)
        {
            if (modulationlanes::wideLanes())
            {
                targetsOfSinesWide (streams, numCalls, targets);
                return;
            }
        }

        auto phase1 = streams.phases[0], phase2 = streams.phases[1];
        const auto increment1 = streams.increments[0], increment2 = streams.increments[1];
        const auto steps1 = streams.stepsPerCall[0], steps2 = streams.stepsPerCall[1];

        for (int i = 0; i < numCalls; ++i)
        {
            stepCall (phase1, phase2, increment1, increment2, steps1, steps2);

            __m128d values;
            if constexpr (shape1 == shape2)
            {
                values = modulationlanes::valuesAtPhases<shape1> (_mm_setr_pd (phase1, phase2), streams.shifts);
            }
            else
            {
                double shifts[2];
                _mm_storeu_pd (shifts, streams.shifts);
                values = _mm_setr_pd (ModulationOscillator::valueAtPhase<shape1> (phase1, shifts[0]),
                                      ModulationOscillator::valueAtPhase<shape2> (phase2, shifts[1]));
            }

            const auto terms = _mm_mul_pd (streams.depths, _mm_add_pd (values, streams.offsets));
            targets[i] = (0.0 + _mm_cvtsd_f64 (terms)) + _mm_cvtsd_f64 (_mm_unpackhi_pd (terms, terms));
        }

        streams.phases[0] = phase1;
        streams.phases[1] = phase2;
    }

    template <int shape1>
    void targetsOfFirstShape (int shape2, TargetStreams& streams, int numCalls, double* targets) noexcept
    {
        switch (shape2)
        {
            case ModulationOscillator::sine:   targetsOfShapes<shape1, ModulationOscillator::sine> (streams, numCalls, targets); break;
            case ModulationOscillator::tri:    targetsOfShapes<shape1, ModulationOscillator::tri> (streams, numCalls, targets); break;
            case ModulationOscillator::saw:    targetsOfShapes<shape1, ModulationOscillator::saw> (streams, numCalls, targets); break;
            default:                           targetsOfShapes<shape1, ModulationOscillator::square> (streams, numCalls, targets); break;
        }
    }
}

bool ModulatedDelay::hasPeriodicShapes() const noexcept
{
    return isPeriodic (voice.oscillator1.getShape()) && isPeriodic (voice.oscillator2.getShape());
}

void ModulatedDelay::computeTargets (int channel, int numCalls, double* targets) noexcept
{
    const auto [depth1, depth2, rate1, rate2] = currentModulation();

    // As advanceSmoother: the second channel reads an oscillator with a phase
    // offset at a second step of its own, shifted, plus the offset. The
    // phases exactly as the oscillators step them, one addition and wrap a
    // step (a phase computed as start + steps × increment drifts from them
    // by the rounding of every step, and over minutes that is heard).
    const auto offset1 = channel == 1 ? (double) voice.settings.osc1Phase : 0.0;
    const auto offset2 = channel == 1 ? (double) voice.settings.osc2Phase : 0.0;
    TargetStreams streams { { voice.oscillator1.getPhase(), voice.oscillator2.getPhase() },
                            { voice.oscillator1.cycleIncrementAt (rate1), voice.oscillator2.cycleIncrementAt (rate2) },
                            { offset1 != 0.0 ? 2 : 1, offset2 != 0.0 ? 2 : 1 },
                            _mm_setr_pd (depth1, depth2),
                            _mm_setr_pd (0.25 * offset1, 0.25 * offset2),
                            _mm_setr_pd (offset1, offset2) };

    const auto shape2 = voice.oscillator2.getShape();
    switch (voice.oscillator1.getShape())
    {
        case ModulationOscillator::sine:   targetsOfFirstShape<ModulationOscillator::sine> (shape2, streams, numCalls, targets); break;
        case ModulationOscillator::tri:    targetsOfFirstShape<ModulationOscillator::tri> (shape2, streams, numCalls, targets); break;
        case ModulationOscillator::saw:    targetsOfFirstShape<ModulationOscillator::saw> (shape2, streams, numCalls, targets); break;
        default:                           targetsOfFirstShape<ModulationOscillator::square> (shape2, streams, numCalls, targets); break;
    }

    voice.oscillator1.setPhase (streams.phases[0]);
    voice.oscillator2.setPhase (streams.phases[1]);
}

void ModulatedDelay::skipSmoother (int channel, int numCalls) noexcept
{
    auto* targets = delays.data();
    computeTargets (channel, numCalls, targets);

    auto sum = 0.0;
    for (int i = 0; i < numCalls; ++i)
        sum += smootherWeights[(size_t) (numCalls - 1 - i)] * targets[i];
    voice.smoothers[channel] = smootherDecays[(size_t) numCalls] * voice.smoothers[channel] + sum;
}

void ModulatedDelay::skipChannels (int numSamples, int numChannels) noexcept
{
    if (line.getNumSamples() == 0 || integerSampleRate <= 0 || delays.empty())
        return;

    voice.lastLevelFactor = voice.levelFactor;
    const auto atOnce = hasPeriodicShapes();

    for (int c = 0; c < juce::jmin (2, numChannels); ++c)
    {
        for (int start = 0; start < numSamples; start += runLength)
        {
            const auto count = juce::jmin (runLength, numSamples - start);
            if (atOnce)
                skipSmoother (c, count);
            else
                for (int i = 0; i < count; ++i)
                    advanceSmoother (c);
        }
    }
}

void ModulatedDelay::followWrites (bool quietInput, float quietLevel) noexcept
{
    for (int c = 0; c < 2; ++c)
        quietWrites[c].follow (line.getReadPointer (c), line.getNumSamples(), writePositions[c], writtenLastBlock[c], quietInput, quietLevel);
}

bool ModulatedDelay::holdsOnlySilence (float quietLevel) const noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        if (! quietWrites[c].coversRingOf (line.getNumSamples()))
            return false;
        for (double state : { lowPass[c].v1, lowPass[c].v2, highPass[c].v1, highPass[c].v2 })
            if (! (std::abs (state) < quietLevel))
                return false;
    }
    return true;
}

void ModulatedDelay::prefaultForWriting() const noexcept
{
    for (int c = 0; c < line.getNumChannels(); ++c)
        writablepages::prefault (line.getReadPointer (c), (size_t) line.getNumSamples() * sizeof (float));
    writablepages::prefault (delays.data(), delays.size() * sizeof (double));

    // The audio thread designs the filters anew for each new cutoff, through
    // the maths library's tangent, whose tables and branches for each range
    // lie on pages of their own: the first read of one costs a page fault as
    // a first write does. Designs across every cutoff the filters take, run
    // here, map them all.
    constexpr int designs = 64;
    const double rate = juce::jmax (1, integerSampleRate);
    volatile double designed = 0.0;
    for (int i = 0; i <= designs; ++i)
    {
        const auto share = (double) i / designs;
        designed = designed + juce::IIRCoefficients::makeLowPass (rate, designableCutoff ((float) (share * rate), (int) rate)).coefficients[0]
                   + juce::IIRCoefficients::makeHighPass (rate, designableCutoff ((float) (share * share * share * rate), (int) rate)).coefficients[0];
    }
}

void ModulatedDelay::reset() noexcept
{
    beginClearing();
    line.clear();
    clearedSamples = line.getNumChannels() * line.getNumSamples();

    // The modulation starts where a new effect's does; the smoothers settle
    // on it when the next block takes the settings (takeSettingsAtOnce).
    restartModulation();
}

void ModulatedDelay::beginClearing() noexcept
{
    for (auto& quiet : quietWrites)
        quiet.markEmpty (line.getNumSamples());
    voice.lastLevelFactor = voice.levelFactor;

    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].reset();
        highPass[c].reset();
        writePositions[c] = 0;
        writtenLastBlock[c] = 0;
    }
    clearedSamples = 0;
}

int ModulatedDelay::clearSome (int maxSamples) noexcept
{
    if (line.getNumChannels() < 2)
        return 0;
    const std::array spans { slicedclear::Span { line.getWritePointer (0), line.getNumSamples() },
                             slicedclear::Span { line.getWritePointer (1), line.getNumSamples() } };
    return slicedclear::zeroNext (spans, clearedSamples, maxSamples);
}

void ModulatedDelay::takeVoiceOf (const ModulatedDelay& other) noexcept
{
    voice = other.voice;
    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].setCoefficients (other.lowPass[c].coefficients);
        highPass[c].setCoefficients (other.highPass[c].coefficients);
    }
}

void ModulatedDelay::restartModulation() noexcept
{
    voice.oscillator1.restart();
    voice.oscillator2.restart();
    voice.smoothers[0] = voice.smoothers[1] = 0.0;
    if (integerSampleRate <= 0)
        return;

    // A new effect's preparation takes the settings it was made with, which
    // steps its modulation once (updateParameters); a patch's rates would
    // step it elsewhere, and the restarted effect would sweep a hair apart
    // from a new one from then on.
    const auto kept = voice.settings;
    const auto keptTotalDepth = voice.totalDepth;
    voice.settings = initialSettings;
    voice.totalDepth = initialTotalDepth;
    voice.oscillator1.setShape (voice.settings.osc1Shape);
    voice.oscillator2.setShape (voice.settings.osc2Shape);
    advanceSmoother (0);
    advanceSmoother (1);
    voice.settings = kept;
    voice.totalDepth = keptTotalDepth;
    voice.oscillator1.setShape (voice.settings.osc1Shape);
    voice.oscillator2.setShape (voice.settings.osc2Shape);
}
