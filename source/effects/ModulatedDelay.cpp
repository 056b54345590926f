#include "effects/ModulatedDelay.h"

#include "effects/EffectMath.h"
#include "synth/OscillatorMath.h"
#include "synth/ReferenceRate.h"
#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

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
    : mix (initialMix), voicing (newVoicing)
{
    settings.feedback = initialFeedback;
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
    skipPhases.resize (2 * (size_t) runLength);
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
    oscillator1.setSampleRate (oscillatorRate);
    oscillator2.setSampleRate (oscillatorRate);

    oscillator1.setShape (settings.osc1Shape);
    oscillator2.setShape (settings.osc2Shape);
    updateParameters();
}

void ModulatedDelay::applySettings (const Settings& incoming, float newMix, float newTotalDepth) noexcept
{
    for (auto [target, value] : { std::pair { &settings.feedback, incoming.feedback },
                                  std::pair { &settings.lowPass, incoming.lowPass },
                                  std::pair { &settings.highPass, incoming.highPass },
                                  std::pair { &settings.osc1Rate, incoming.osc1Rate },
                                  std::pair { &settings.osc1Depth, incoming.osc1Depth },
                                  std::pair { &settings.osc1Phase, incoming.osc1Phase },
                                  std::pair { &settings.osc2Rate, incoming.osc2Rate },
                                  std::pair { &settings.osc2Depth, incoming.osc2Depth },
                                  std::pair { &settings.osc2Phase, incoming.osc2Phase },
                                  std::pair { &mix, newMix },
                                  std::pair { &totalDepth, newTotalDepth } })
        assignIfFinite (*target, value);

    settings.osc1Shape = incoming.osc1Shape;
    settings.osc2Shape = incoming.osc2Shape;
    updateParameters();
}

ModulatedDelay::Modulation ModulatedDelay::currentModulation() const noexcept
{
    const auto k = voicing.rateFactor;
    const auto depthScale = voicing.isFlutter ? 0.5 * (double) totalDepth : 0.5;
    return { (double) settings.osc1Depth * depthScale, (double) settings.osc2Depth * depthScale,
             (double) settings.osc1Rate * k, (double) settings.osc2Rate * k };
}

double ModulatedDelay::advanceSmoother (int channel) noexcept
{
    const auto [depth1, depth2, rate1, rate2] = currentModulation();

    const auto m1 = oscillator1.getNextValue (rate1, 0.0);
    const auto m2 = oscillator2.getNextValue (rate2, 0.0);
    auto target = depth1 * m1 + depth2 * m2;

    // The second channel reads the oscillators again at their phase offsets.
    if (channel == 1)
    {
        const auto phase1 = (double) settings.osc1Phase, phase2 = (double) settings.osc2Phase;
        const auto u1 = phase1 != 0.0 ? oscillator1.getNextValue (rate1, phase1) + phase1 : m1;
        const auto u2 = phase2 != 0.0 ? oscillator2.getNextValue (rate2, phase2) + phase2 : m2;
        target = depth1 * u1 + depth2 * u2;
    }

    auto& smoother = smoothers[channel];
    smoother += (target - smoother) / integerSampleRate;
    return smoother * integerSampleRate;
}

void ModulatedDelay::updateParameters() noexcept
{
    levelFactor = decibelsToFactor (level);
    feedbackFactor = decibelsToFactor (settings.feedback);
    wetShare = voicing.isFlutter ? 1.0f : mix;

    if (integerSampleRate > 0)
    {
        advanceSmoother (0);
        advanceSmoother (1);
    }

    updateCoefficients();
    oscillator1.setShape (settings.osc1Shape);
    oscillator2.setShape (settings.osc2Shape);
}

void ModulatedDelay::updateCoefficients() noexcept
{
    if (integerSampleRate <= 0
        || (settings.lowPass == designedLowPass && settings.highPass == designedHighPass && integerSampleRate == designedRate))
        return;

    const auto low = juce::IIRCoefficients::makeLowPass (integerSampleRate, designableCutoff (settings.lowPass, integerSampleRate));
    const auto high = juce::IIRCoefficients::makeHighPass (integerSampleRate, designableCutoff (settings.highPass, integerSampleRate));

    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].setCoefficients (low);
        highPass[c].setCoefficients (high);
    }

    designedLowPass = settings.lowPass;
    designedHighPass = settings.highPass;
    designedRate = integerSampleRate;
}

namespace
{
    // The line of a channel read at a fractional position, interpolated
    // between four neighbouring samples. Takes the line's samples and length
    // as values: the run's stores into the line then cannot make the compiler
    // fetch them again.
    float readLine (const float* samples, int length, double position) noexcept
    {
        if (! std::isfinite (position))
            position = 0.0;

        const auto below = std::floor (position);
        const auto t = (float) (position - below);

        // One modulo for the whole neighbourhood; ceil (position) is the next
        // index unless the position is whole.
        const auto i0 = wrap ((long long) below, length);
        const auto next = [length] (int i) { return i + 1 == length ? 0 : i + 1; };
        const auto i1 = t > 0.0f ? next (i0) : i0;

        const auto yBefore = samples[i0 == 0 ? length - 1 : i0 - 1];
        const auto y0 = samples[i0];
        const auto y1 = samples[i1];
        const auto y2 = samples[next (i1)];

        return y0 + t * (1.5f * y1 - 0.5f * (yBefore + y0 + y2)) + t * t * 0.5f * (yBefore + y2 - y0 - y1);
    }
}

void ModulatedDelay::processChannels (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto length = line.getNumSamples();
    const auto numSamples = buffer.getNumSamples();

    if (length == 0 || integerSampleRate <= 0 || delays.empty())
        return;

    const auto wetGain = std::sqrt (wetShare);
    const auto dryGain = std::sqrt (1.0f - wetShare);
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    for (int c = 0; c < 2; ++c)
        writtenLastBlock[c] = c < buffer.getNumChannels() ? numSamples : 0;

    float* blocks[2] {};
    for (int c = 0; c < channels; ++c)
    {
        blocks[c] = buffer.getWritePointer (c);
        auto* lineSamples = line.getWritePointer (c);

        // The copy ramps from the level factor to the one of the previous copy
        // (so the very first copy after construction fades out on channel 0).
        const auto step = (lastLevelFactor - levelFactor) / (float) numSamples;
        for (int i = 0; i < numSamples; ++i)
            lineSamples[wrap ((long long) writePositions[c] + i, length)] = blocks[c][i] * (levelFactor + step * (float) i);
        lastLevelFactor = levelFactor;
    }

    // The modulation of a run of samples first, then the line for them.
    // Each sample's oscillator steps and smoother form a long chain that
    // touches nothing of the line; computed apart, the chains of consecutive
    // samples overlap instead of waiting for each other. A block that fits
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

            modulateRun (first, together, count);

            if (together == 2)
                voicing.isFlutter ? processRun<true, 2> (first, runBlocks, starts, count, wetGain, dryGain)
                                  : processRun<false, 2> (first, runBlocks, starts, count, wetGain, dryGain);
            else
                voicing.isFlutter ? processRun<true, 1> (first, runBlocks, starts, count, wetGain, dryGain)
                                  : processRun<false, 1> (first, runBlocks, starts, count, wetGain, dryGain);
        }
    }

    for (int c = 0; c < channels; ++c)
        writePositions[c] = wrap ((long long) writePositions[c] + numSamples, length);
}

void ModulatedDelay::modulateRun (int firstChannel, int numChannels, int count) noexcept
{
    if (! hasPeriodicShapes())
    {
        for (int k = 0; k < numChannels; ++k)
            for (int i = 0; i < count; ++i)
                delays[(size_t) (k * runLength + i)] = advanceSmoother (firstChannel + k);
        return;
    }

    for (int k = 0; k < numChannels; ++k)
        computeTargets (firstChannel + k, count, delays.data() + k * runLength);

    // The smoothers of the channels step side by side: each is a chain of a
    // division per sample, and two chains overlap.
    const auto rate = (double) integerSampleRate;
    for (int k = 0; k < numChannels; k += 2)
    {
        auto* first = delays.data() + k * runLength;
        auto& smootherA = smoothers[firstChannel + k];
        if (k + 1 < numChannels)
        {
            auto* second = first + runLength;
            auto& smootherB = smoothers[firstChannel + k + 1];
            auto a = smootherA, b = smootherB;
            for (int i = 0; i < count; ++i)
            {
                a += (first[i] - a) / rate;
                b += (second[i] - b) / rate;
                first[i] = a * rate;
                second[i] = b * rate;
            }
            smootherA = a;
            smootherB = b;
        }
        else
        {
            auto a = smootherA;
            for (int i = 0; i < count; ++i)
            {
                a += (first[i] - a) / rate;
                first[i] = a * rate;
            }
            smootherA = a;
        }
    }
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
                c[j] = _mm_setr_ps (first.coefficients.coefficients[j], second.coefficients.coefficients[j], 0.0f, 0.0f);
            v1 = _mm_setr_ps (first.v1, second.v1, 0.0f, 0.0f);
            v2 = _mm_setr_ps (first.v2, second.v2, 0.0f, 0.0f);
        }

        __m128 process (__m128 in) noexcept
        {
            // The framework's snapping of tiny outputs, as Biquad::snapToZero.
            const auto raw = _mm_add_ps (_mm_mul_ps (c[0], in), v1);
            const auto magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), raw);
            const auto out = _mm_and_ps (raw, _mm_cmpgt_ps (magnitude, _mm_set1_ps (1.0e-8f)));

            v1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (c[1], in), _mm_mul_ps (c[3], out)), v2);
            v2 = _mm_sub_ps (_mm_mul_ps (c[2], in), _mm_mul_ps (c[4], out));
            return out;
        }

        template <typename Biquad>
        void storeInto (Biquad& first, Biquad& second) const noexcept
        {
            first.v1 = _mm_cvtss_f32 (v1);
            second.v1 = _mm_cvtss_f32 (_mm_shuffle_ps (v1, v1, 1));
            first.v2 = _mm_cvtss_f32 (v2);
            second.v2 = _mm_cvtss_f32 (_mm_shuffle_ps (v2, v2, 1));
        }

        __m128 c[5], v1, v2;
    };
}

template <bool isFlutter, int numChannels>
void ModulatedDelay::processRun (int firstChannel, float* const* blocks, const int* starts, int count, float wetGain, float dryGain) noexcept
{
    const auto length = line.getNumSamples();
    constexpr auto side = (size_t) numChannels;
    float* lines[side];
    const double* runDelays[side];
    Biquad lows[side], highs[side];
    int at[side];
    for (int k = 0; k < numChannels; ++k)
    {
        lines[k] = line.getWritePointer (firstChannel + k);
        runDelays[k] = delays.data() + k * runLength;
        lows[k] = lowPass[firstChannel + k];
        highs[k] = highPass[firstChannel + k];
        at[k] = starts[k];
    }
    const auto feedback = feedbackFactor, ceiling = outputCeiling;

    if constexpr (numChannels == 2)
    {
        // The two channels' filters in two lanes of a register, each lane's
        // arithmetic that of its channel's scalar steps.
        FilterPair low (lows[0], lows[1]), high (highs[0], highs[1]);
        const auto wetGains = _mm_set1_ps (wetGain), dryGains = _mm_set1_ps (dryGain), ceilings = _mm_set1_ps (ceiling);
        for (int i = 0; i < count; ++i)
        {
            const auto delayed0 = readLine (lines[0], length, (double) at[0] - runDelays[0][i] + length);
            const auto delayed1 = readLine (lines[1], length, (double) at[1] - runDelays[1][i] + length);
            const auto wet = high.process (low.process (_mm_mul_ps (wetGains, _mm_setr_ps (delayed0, delayed1, 0.0f, 0.0f))));

            auto x = _mm_setr_ps (blocks[0][i], blocks[1][i], 0.0f, 0.0f);
            if constexpr (! isFlutter)
                x = _mm_mul_ps (x, _mm_set1_ps (0.5f));
            const auto sum = _mm_add_ps (_mm_mul_ps (dryGains, x), wet);
            // min (ceiling, sum) is jmin (sum, ceiling), a NaN sum included.
            const auto out = isFlutter ? _mm_min_ps (ceilings, sum) : _mm_mul_ps (_mm_set1_ps (2.0f), sum);

            const float outs[2] = { _mm_cvtss_f32 (out), _mm_cvtss_f32 (_mm_shuffle_ps (out, out, 1)) };
            for (int k = 0; k < 2; ++k)
            {
                blocks[k][i] = outs[k];
                lines[k][at[k]] += feedback * outs[k];
                at[k] = at[k] + 1 == length ? 0 : at[k] + 1;
            }
        }

        low.storeInto (lowPass[firstChannel], lowPass[firstChannel + 1]);
        high.storeInto (highPass[firstChannel], highPass[firstChannel + 1]);
        return;
    }

    // The filters work on copies here: the stores into the line could
    // otherwise be their states, for all the compiler knows.
    for (int i = 0; i < count; ++i)
    {
        for (int k = 0; k < numChannels; ++k)
        {
            const auto x = isFlutter ? blocks[k][i] : blocks[k][i] * 0.5f;
            const auto delayed = readLine (lines[k], length, (double) at[k] - runDelays[k][i] + length);

            auto wet = lows[k].processSingleSampleRaw (wetGain * delayed);
            wet = highs[k].processSingleSampleRaw (wet);

            const auto out = isFlutter ? juce::jmin (dryGain * x + wet, ceiling) : 2.0f * (dryGain * x + wet);
            blocks[k][i] = out;
            lines[k][at[k]] += feedback * out;
            at[k] = at[k] + 1 == length ? 0 : at[k] + 1;
        }
    }

    for (int k = 0; k < numChannels; ++k)
    {
        lowPass[firstChannel + k] = lows[k];
        highPass[firstChannel + k] = highs[k];
    }
}

namespace
{
    // Adds depth × (value + offset) of a periodic shape at each call's phase
    // to that call's target. No call and no branch: the compiler computes
    // several calls at once.
    template <int shape>
    void addTargets (double* __restrict targets, const double* __restrict phases, int numCalls, double depth,
                     double shift, double offset) noexcept
    {
        for (int i = 0; i < numCalls; ++i)
            targets[i] += depth * (ModulationOscillator::valueAtPhase<shape> (phases[i], shift) + offset);
    }

    bool isPeriodic (int shape) noexcept
    {
        return shape >= ModulationOscillator::sine && shape <= ModulationOscillator::square;
    }
}

bool ModulatedDelay::hasPeriodicShapes() const noexcept
{
    return isPeriodic (oscillator1.getShape()) && isPeriodic (oscillator2.getShape());
}

void ModulatedDelay::computeTargets (int channel, int numCalls, double* targets) noexcept
{
    const auto [depth1, depth2, rate1, rate2] = currentModulation();

    // As advanceSmoother: the second channel reads an oscillator with a phase
    // offset at a second step of its own, shifted, plus the offset.
    struct Stream
    {
        ModulationOscillator& oscillator;
        double depth, increment, offset;
        int stepsPerCall;
        double* phases;
    };
    const auto streamOf = [channel] (ModulationOscillator& oscillator, double depth, double rate, float phaseOffset, double* phases)
    {
        const auto offset = channel == 1 ? (double) phaseOffset : 0.0;
        return Stream { oscillator, depth, oscillator.cycleIncrementAt (rate), offset, offset != 0.0 ? 2 : 1, phases };
    };
    Stream streams[] = { streamOf (oscillator1, depth1, rate1, settings.osc1Phase, skipPhases.data()),
                         streamOf (oscillator2, depth2, rate2, settings.osc2Phase, skipPhases.data() + runLength) };

    // The phases exactly as the oscillators step them, one addition and wrap
    // a step (a phase computed as start + steps × increment drifts from them
    // by the rounding of every step, and over minutes that is heard). The two
    // oscillators' chains of additions go side by side.
    const auto advance = [] (double phase, const Stream& stream)
    {
        for (int step = 0; step < stream.stepsPerCall; ++step)
            phase = oscmath::wrapUnitPhase (phase + stream.increment);
        return phase;
    };
    auto phase1 = streams[0].oscillator.getPhase(), phase2 = streams[1].oscillator.getPhase();
    for (int i = 0; i < numCalls; ++i)
    {
        phase1 = advance (phase1, streams[0]);
        phase2 = advance (phase2, streams[1]);
        streams[0].phases[i] = phase1;
        streams[1].phases[i] = phase2;
    }
    streams[0].oscillator.setPhase (phase1);
    streams[1].oscillator.setPhase (phase2);

    std::fill (targets, targets + numCalls, 0.0);
    for (const auto& stream : streams)
    {
        const auto shift = 0.25 * stream.offset;
        switch (stream.oscillator.getShape())
        {
            case ModulationOscillator::sine:   addTargets<ModulationOscillator::sine> (targets, stream.phases, numCalls, stream.depth, shift, stream.offset); break;
            case ModulationOscillator::tri:    addTargets<ModulationOscillator::tri> (targets, stream.phases, numCalls, stream.depth, shift, stream.offset); break;
            case ModulationOscillator::saw:    addTargets<ModulationOscillator::saw> (targets, stream.phases, numCalls, stream.depth, shift, stream.offset); break;
            case ModulationOscillator::square: addTargets<ModulationOscillator::square> (targets, stream.phases, numCalls, stream.depth, shift, stream.offset); break;
            default: break;
        }
    }
}

void ModulatedDelay::skipSmoother (int channel, int numCalls) noexcept
{
    auto* targets = delays.data();
    computeTargets (channel, numCalls, targets);

    auto sum = 0.0;
    for (int i = 0; i < numCalls; ++i)
        sum += smootherWeights[(size_t) (numCalls - 1 - i)] * targets[i];
    smoothers[channel] = smootherDecays[(size_t) numCalls] * smoothers[channel] + sum;
}

void ModulatedDelay::skipChannels (int numSamples, int numChannels) noexcept
{
    if (line.getNumSamples() == 0 || integerSampleRate <= 0 || delays.empty())
        return;

    lastLevelFactor = levelFactor;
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
        for (float state : { lowPass[c].v1, lowPass[c].v2, highPass[c].v1, highPass[c].v2 })
            if (! (std::abs (state) < quietLevel))
                return false;
    }
    return true;
}

void ModulatedDelay::reset() noexcept
{
    line.clear();
    for (auto& quiet : quietWrites)
        quiet.markEmpty (line.getNumSamples());

    for (int c = 0; c < 2; ++c)
    {
        lowPass[c].reset();
        highPass[c].reset();

        if (! std::isfinite (smoothers[c]))
            smoothers[c] = 0.0;
    }
}
