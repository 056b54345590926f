#include "effects/ReverbModule.h"

#include "effects/EffectMath.h"
#include "effects/WritablePages.h"
#include "synth/TwoPi.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <juce_dsp/juce_dsp.h>

namespace
{
    using Fast = juce::dsp::FastMathApproximations;

    // The network's constants are used as written (not full-precision π).
    constexpr float twoPi = twopi::sixDigits;

    // Per line: allpass gain offset; then per channel (0, 1) the length factor m,
    // length offset k, depth factor and rate factor. Line 0 is the predelay.
    struct LineShape
    {
        double gainOffset;
        double lengthFactor[2];
        double lengthOffset[2];
        float depthFactor[2];
        float rateFactor[2];
    };

    constexpr LineShape lineShapes[ReverbModule::numLines] = {
        { 0.0,  { 0.0, 0.0 },     { 0.0, 0.0 },       { 0.0f, 0.0f },     { 0.0f, 0.0f } },
        { 0.33, { 0.94, 0.94 },   { 0.0006, 0.0006 }, { 0.8f, 0.8f },     { 0.4f, 0.4f } },
        { 0.5,  { 0.82, 0.82 },   { 0.0024, 0.0024 }, { 2.0f, 2.0f },     { 0.08f, 0.08f } },
        { 0.32, { 0.97, 0.97 },   { 0.003, 0.003 },   { 1.6f, 1.6f },     { 0.2f, 0.2f } },
        { 0.4,  { 0.86, 0.86 },   { 0.014, 0.014 },   { 0.4f, 0.4f },     { 0.008f, 0.008f } },
        { 0.1,  { 0.71, 0.83 },   { 0.029, 0.017 },   { 2.2f, 2.4f },     { 0.8f, 0.24f } },
        { 0.1,  { 0.88, 0.74 },   { 0.012, 0.026 },   { 1.9f, 1.96f },    { 0.22f, 0.12f } },
        { 0.1,  { 0.96, 0.91 },   { 0.004, 0.009 },   { 1.94f, 1.92f },   { 0.202f, 0.1f } },
        { 0.3,  { 0.978, 0.687 }, { 0.003, 0.033 },   { 1.88f, 1.78f },   { 1.4f, 1.6f } },
    };

    float allpassGain (float decay, double gainOffset) noexcept
    {
        return (float) Fast::tanh (1.25 * ((double) decay + gainOffset));
    }

    float clampUnit (float value, float previous) noexcept
    {
        return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : previous;
    }

    constexpr float ReverbModule::Settings::* settingFields[] = {
        &ReverbModule::Settings::dryWet,          &ReverbModule::Settings::lowPass,
        &ReverbModule::Settings::highPass,        &ReverbModule::Settings::delay,
        &ReverbModule::Settings::delayMultiplier, &ReverbModule::Settings::feedback,
        &ReverbModule::Settings::predelay,        &ReverbModule::Settings::modulationDepth,
        &ReverbModule::Settings::modulationFrequency,
    };
}

//==============================================================================
void ReverbModule::prepare (double hostSampleRate)
{
    prepared = false;
    sampleRate = juce::jmax (1, (int) hostSampleRate);

    voice.size = 0.6f;
    voice.lengthMultiplier = 0.1f;
    voice.lowPassCutoff = 3500.0f;
    voice.highPassCutoff = 20.0f;
    voice.modulationDepth = 16.5f;
    voice.modulationRate = 0.75f;
    voice.dampingCutoff = 16000.0f * voice.damping * voice.damping;

    // The network starts empty and at rest: its filters and its feedback
    // too. (A feedback of 0.5 left from preparation fed a step into the first
    // allpass line, which rang through the network as a thump on the first
    // notes, or at the first switch-on.)
    clearFilterStates();
    // (a decay handed over from now on is taken by the next block)
    decayChanged.store (false, std::memory_order_relaxed);
    const auto preparedDecay = decay.load (std::memory_order_relaxed);
    // (the predelay passes its input once: its reads blend adjacent slots)
    const auto allpassReadSpan = ReverbLine::readSpanAt (sampleRate);
    for (int c = 0; c < numChannels; ++c)
    {
        for (int k = 0; k < numLines; ++k)
            lines[(size_t) c][(size_t) k].prepare (sampleRate, k == 0 ? 0.0f : allpassGain (preparedDecay, lineShapes[k].gainOffset),
                                                   k == 0 ? 1 : allpassReadSpan);
    }

    updateCoefficients (true);
    prepared = true;
}

void ReverbModule::setDecay (float newDecay) noexcept
{
    if (! std::isfinite (newDecay))
        return;

    // The gains and the loop's coefficients are the audio thread's to write:
    // it copies the loop's filters for a stretch and writes them back.
    decay.store (newDecay, std::memory_order_relaxed);
    decayChanged.store (true, std::memory_order_release);
}

void ReverbModule::updateAllpassGains() noexcept
{
    // (the first line's comes with the damping loop's coefficients)
    const auto current = decay.load (std::memory_order_relaxed);
    for (auto& channel : lines)
        for (int k = 2; k < numLines; ++k)
            channel[(size_t) k].gain = allpassGain (current, lineShapes[k].gainOffset);
}

void ReverbModule::setParameters (const Settings& incoming) noexcept
{
    if (! prepared)
        return;

    for (auto field : settingFields)
        assignIfFinite (voice.applied.*field, incoming.*field);

    const auto& s = voice.applied;

    voice.dry = clampUnit (1.0f - s.dryWet, voice.dry);
    voice.wet = clampUnit (s.dryWet, voice.wet);
    voice.damping = clampUnit (s.feedback + 0.5f, voice.damping);

    voice.size = s.delay;
    voice.lengthMultiplier = s.delayMultiplier;

    const auto t = juce::jlimit (0.0f, 1.0f, (10.0f * s.delayMultiplier + s.delay - 1.0f) / 10.0f);
    voice.lowPassCutoff = (-0.67f * t * t + t + 0.66f) * s.lowPass;
    voice.highPassCutoff = s.highPass;
    voice.predelay = s.predelay;
    voice.modulationDepth = 50.0f * s.modulationDepth;
    voice.modulationRate = 5.0f * s.modulationFrequency;

    const auto dampingBase = s.feedback + 0.5f;
    voice.dampingCutoff = dampingBase * dampingBase * 16000.0f;

    updateCoefficients (false);
}

void ReverbModule::updateCoefficients (bool dampChannelZeroLess) noexcept
{
    const auto fs = (double) sampleRate;
    const auto onePole = [] (double exponent) { return (float) std::exp (exponent); };
    const auto firstLineGain = allpassGain (decay.load (std::memory_order_relaxed), lineShapes[1].gainOffset);
    voice.channelZeroDampedLess = dampChannelZeroLess;

    for (int c = 0; c < numChannels; ++c)
    {
        auto& f = filters[(size_t) c];

        // The damping filter and the first allpass line make a loop of one
        // sample: both are set for the rate together (ReverbDampingLoop).
        const auto dampingScale = (c == 0 && ! dampChannelZeroLess) ? 0.99 : 1.0;
        const auto loop = ReverbDampingLoop::at (sampleRate, firstLineGain, dampingScale, voice.dampingCutoff);
        lines[(size_t) c][1].gain = loop.lineGain;
        f.dampingA = loop.dampingA;
        f.dampingB = loop.dampingB;
        f.injection = loop.injection;
        f.inputGain = loop.inputGain;
        f.fromLine = loop.fromLine;
        f.fromInput = loop.fromInput;
        f.mixesOutput = loop.mixesOutput;

        const auto pl = onePole (-(double) twoPi * voice.lowPassCutoff / fs);
        f.lowPassA = 1.0f - pl;
        f.lowPassB = pl;

        const auto ph = Fast::exp (-twoPi * voice.highPassCutoff / (float) sampleRate);
        f.highPassB0 = (1.0f + ph) / 2.0f;
        f.highPassB1 = -(1.0f + ph) / 2.0f;
        f.highPassA1 = ph;
    }
}

std::array<ReverbModule::LineControl, ReverbModule::numLines> ReverbModule::lineControls (int channel) const noexcept
{
    std::array<LineControl, numLines> controls {};
    controls[0] = { voice.predelay, 0.0f, 0.0f };

    const auto multiplier = voice.lengthMultiplier <= 0.01f ? (double) voice.lengthMultiplier + 0.01 : (double) voice.lengthMultiplier;

    for (int k = 1; k < numLines; ++k)
    {
        const auto& shape = lineShapes[k];
        controls[(size_t) k] = { (float) ((double) voice.size * shape.lengthFactor[channel] * multiplier + shape.lengthOffset[channel]),
                                 shape.depthFactor[channel] * voice.modulationDepth,
                                 shape.rateFactor[channel] * voice.modulationRate };
    }

    return controls;
}

void ReverbModule::clearRings() noexcept
{
    for (auto& channel : lines)
        for (auto& line : channel)
            line.clear();
}

void ReverbModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! prepared)
        return;

    if (decayChanged.exchange (false, std::memory_order_acquire))
    {
        updateAllpassGains();
        updateCoefficients (voice.channelZeroDampedLess);
    }

    const auto channels = juce::jmin (numChannels, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    const auto outputScale = 7.5 - 2.3 * (double) voice.damping;
    writtenLastBlock = numSamples;
    channelsWrittenLastBlock = channels;

    for (int c = 0; c < channels; ++c)
    {
        auto& channelLines = lines[(size_t) c];
        const auto controls = lineControls (c);

        for (int k = 0; k < numLines; ++k)
        {
            // An emptied ring is zeroed a little every block rather than all
            // at once (that took a tenth of a block), so that after a few
            // blocks its steps no longer ask of every read whether its slot
            // was written since.
            auto& line = channelLines[(size_t) k];
            line.beginBlock (controls[(size_t) k].lengthFraction, controls[(size_t) k].depth, controls[(size_t) k].rate);
            line.zeroEmptySlots (emptySlotsZeroedPerSample * numSamples);
            line.holdsOnlyZeros = false;
        }
    }

    // The network line by line over a stretch of samples: each line's
    // per-sample chain (its ring, its modulation) does not wait for the
    // others', only the first allpass line sits in a loop of one sample
    // with the damping filter; the two channels' loops step side by side,
    // each waiting for itself only. Every ring and filter steps exactly as
    // it would sample by sample through the whole network.
    // Where both channels' predelay and first allpass lines are written all
    // the way round, those four lines step together sample by sample: the
    // predelay's chain (at its shortest each step reads what the step before
    // wrote) then overlaps the damping loop's instead of running before it.
    const auto frontTogether = channels == 2
                            && std::all_of (lines.begin(), lines.end(), [] (const auto& channelLines)
                                            {
                                                return channelLines[0].liveSamples >= channelLines[0].ringSize
                                                    && channelLines[1].liveSamples >= channelLines[1].ringSize;
                                            });

    for (int start = 0; start < numSamples; start += stretchLength)
    {
        const auto count = juce::jmin (stretchLength, numSamples - start);
        float input[numChannels][stretchLength], signal[numChannels][stretchLength];
        int readIndices[numChannels][stretchLength * numLanes];
        float fractions[numChannels][stretchLength * numLanes];
        int predelayIndices[numChannels][stretchLength];
        float predelayFractions[numChannels][stretchLength];
        bool readsClear[numChannels] {};
        unsigned linesReadingBehind[numChannels] {};

        for (int c = 0; c < channels; ++c)
        {
            auto& channelLines = lines[(size_t) c];
            auto* data = buffer.getWritePointer (c);
            std::copy (data + start, data + start + count, input[c]);

            // The read positions of every line first: the modulation touches
            // no ring, and its lines' chains go side by side.
            readsClear[c] = ReverbModulation::modulate (channelLines, count, c != 0, readIndices[c], fractions[c],
                                                        linesReadingBehind[c]);
            ReverbModulation::glidePredelay (channelLines[0], count, predelayIndices[c], predelayFractions[c]);

            for (int n = 0; n < count; ++n)
                signal[c][n] = 0.25f * voice.wet * input[c][n];
            if (! frontTogether)
                channelLines[0].run (signal[c], signal[c], count, predelayIndices[c], predelayFractions[c], 1);
        }

        // The filters' states in local copies for the stretch: the rings'
        // stores could be them for all the compiler knows.
        ChannelFilters loops[numChannels];
        for (int c = 0; c < channels; ++c)
            loops[c] = filters[(size_t) c];
        const auto inputOf = [&loops, &signal] (int c, int n)
        {
            auto& loop = loops[c];
            const auto predelayed = signal[c][n];
            loop.dampingState = loop.injection * predelayed + loop.dampingB * loop.dampingState;

            const auto high = loop.highPassB0 * predelayed + loop.highPassB1 * loop.highPassInput + loop.highPassA1 * loop.highPassOutput;
            loop.highPassInput = predelayed;
            loop.highPassOutput = high;
            loop.lowPassState = loop.lowPassA * high + loop.lowPassB * loop.lowPassState;
            loop.lineInput = loop.inputGain * loop.lowPassState - loop.feedback;
            return loop.lineInput;
        };
        const auto take = [&loops, &signal] (int c, int n, float y)
        {
            auto& loop = loops[c];
            loop.dampingState = loop.dampingA * y + loop.dampingB * loop.dampingState;
            loop.feedback = loop.dampingState;
            signal[c][n] = loop.mixesOutput ? loop.fromLine * y + loop.fromInput * loop.lineInput : y;
        };

        if (frontTogether)
        {
            ReverbLine::Stepper predelays[] { ReverbLine::Stepper (lines[0][0]), ReverbLine::Stepper (lines[1][0]) };
            ReverbLine::Stepper firsts[] { ReverbLine::Stepper (lines[0][1]), ReverbLine::Stepper (lines[1][1]) };
            const auto steps = [&] (auto clear)
            {
                for (int n = 0; n < count; ++n)
                {
                    for (int c = 0; c < numChannels; ++c)
                    {
                        signal[c][n] = predelays[c].stepNearWrite (signal[c][n], predelayIndices[c][n], predelayFractions[c][n]);
                        const auto firstInput = inputOf (c, n);
                        take (c, n, firsts[c].template step<decltype (clear)::value> (firstInput, readIndices[c][n * numLanes],
                                                                                     fractions[c][n * numLanes]));
                    }
                }
            };
            if (readsClear[0] && readsClear[1])
                steps (std::true_type {});
            else
                steps (std::false_type {});

            for (auto* stepper : { &predelays[0], &predelays[1], &firsts[0], &firsts[1] })
                stepper->finish (count);
        }

        const auto paired = frontTogether
                         || (channels == 2
                             && ReverbLine::runPairWith (lines[0][1], lines[1][1], count, readIndices[0], readIndices[1], fractions[0],
                                                     fractions[1], numLanes, readsClear[0] && readsClear[1], inputOf, take));
        if (! paired)
        {
            for (int c = 0; c < channels; ++c)
                lines[(size_t) c][1].runWith (count, readIndices[c], fractions[c], numLanes, readsClear[c],
                                              [&inputOf, c] (int n) { return inputOf (c, n); },
                                              [&take, c] (int n, float y) { take (c, n, y); });
        }
        for (int c = 0; c < channels; ++c)
            filters[(size_t) c] = loops[c];

        for (int c = 0; c < channels; ++c)
        {
            auto& channelLines = lines[(size_t) c];
            for (int k = 2; k < numLines; ++k)
            {
                auto& line = channelLines[(size_t) k];
                if (line.liveSamples >= line.ringSize && ((linesReadingBehind[c] >> (k - 1)) & 1u) != 0)
                    line.runBehind (signal[c], signal[c], count, readIndices[c] + k - 1, fractions[c] + k - 1, numLanes);
                else
                    line.run (signal[c], signal[c], count, readIndices[c] + k - 1, fractions[c] + k - 1, numLanes, readsClear[c]);
            }

            auto* data = buffer.getWritePointer (c);
            for (int n = 0; n < count; ++n)
                data[start + n] = (float) ((double) voice.dry * (double) input[c][n] - (double) signal[c][n] * outputScale);
        }
    }
}

void ReverbModule::followWrites (bool quietInput, float level) noexcept
{
    for (int c = 0; c < channelsWrittenLastBlock; ++c)
        for (auto& line : lines[(size_t) c])
            line.followWrites (writtenLastBlock, quietInput, level);
}

bool ReverbModule::holdsOnlySilence (float level) const noexcept
{
    for (const auto& channel : lines)
        for (const auto& line : channel)
            if (! line.holdsOnlySilence())
                return false;
    for (const auto& f : filters)
        for (float state : { f.dampingState, f.lowPassState, f.highPassInput, f.highPassOutput, f.feedback })
            if (! (std::abs (state) < level))
                return false;
    return true;
}

template <typename Then>
void ReverbModule::aimLines (Then&& then) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto controls = lineControls (c);
        for (int k = 0; k < numLines; ++k)
        {
            auto& line = lines[(size_t) c][(size_t) k];
            line.beginBlock (controls[(size_t) k].lengthFraction, controls[(size_t) k].depth, controls[(size_t) k].rate);
            then (line);
        }
    }
}

void ReverbModule::glideOverSilence (juce::int64 numSamples) noexcept
{
    aimLines ([numSamples] (ReverbLine& line) { line.glide (numSamples); });
}

void ReverbModule::takeSettingsAtOnce() noexcept
{
    if (prepared)
        aimLines ([] (ReverbLine& line) { line.jumpToTarget(); });
}

double ReverbModule::samplesUntilEveryLineAnswers() const noexcept
{
    // A line reads the slot its offset lies ahead of its write, one ring on:
    // it delays by the ring less the offset.
    const auto delayOf = [] (const ReverbLine& line, float swing)
    {
        return (double) line.ringSize - line.smoothedOffset + (double) swing;
    };

    double longest = 0.0;
    for (const auto& channel : lines)
    {
        double longestLine = 0.0;
        for (int k = 1; k < numLines; ++k)
            longestLine = std::max (longestLine, delayOf (channel[(size_t) k], std::abs (channel[(size_t) k].amplitude)));
        longest = std::max (longest, delayOf (channel[0], 0.0f) + longestLine);
    }
    return longest;
}

void ReverbModule::beginClearing() noexcept
{
    clearRings();
    clearFilterStates();
}

int ReverbModule::clearSome (int maxSamples) noexcept
{
    int zeroed = 0;
    for (auto& channel : lines)
        for (auto& line : channel)
            if (zeroed < maxSamples)
                zeroed += line.zeroEmptySlots (maxSamples - zeroed);
    return zeroed;
}

void ReverbModule::takeVoiceOf (const ReverbModule& other) noexcept
{
    voice = other.voice;
    decay.store (other.decay.load (std::memory_order_relaxed), std::memory_order_relaxed);
    decayChanged.store (other.decayChanged.load (std::memory_order_acquire), std::memory_order_release);

    for (size_t c = 0; c < lines.size(); ++c)
    {
        for (size_t k = 0; k < lines[c].size(); ++k)
            lines[c][k].takeVoiceOf (other.lines[c][k]);

        // The loop's and the filters' coefficients; their states stay empty.
        static_cast<ChannelCoefficients&> (filters[c]) = other.filters[c];
    }
}

void ReverbModule::reset() noexcept
{
    clearRings();

    for (auto& channel : lines)
    {
        for (auto& line : channel)
        {
            if (! std::isfinite (line.smoothedOffset))
                line.smoothedOffset = 0.0;

            line.cachedDepth = line.cachedRate = -1.0f;
        }
    }

    restartModulation();
    clearFilterStates();
}

void ReverbModule::restartModulation() noexcept
{
    for (auto& channel : lines)
        for (auto& line : channel)
        {
            line.oscillatorA = 1.0f;
            line.oscillatorB = 0.0f;
        }
}

void ReverbModule::prefaultForWriting() const noexcept
{
    for (const auto& channel : lines)
        for (const auto& line : channel)
            writablepages::prefault (line.ring.data(), line.ring.size() * sizeof (float));
}

void ReverbModule::clearFilterStates() noexcept
{
    for (auto& f : filters)
    {
        f.dampingState = f.lowPassState = 0.0f;
        f.highPassInput = f.highPassOutput = 0.0f;
        f.feedback = f.lineInput = 0.0f;
    }
}
