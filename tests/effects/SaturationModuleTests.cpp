/*
 * Checks the saturation effect against its own arithmetic, from a single curve up to the whole
 * chain of filter, gain, curve, gain, inverse filter and dry/wet mix. The first tests render
 * through an effect slot and compare the result with a closed formula, with the scaled dry input,
 * or with a second render on a fresh slot. The last test drives the module directly, block by
 * block, next to a reference chain whose filters keep their state from block to block, and
 * compares raw bits. Settings are filled by position, as type, input gain, output gain, band
 * frequency, amount, q and dry/wet, so the order of the braced values matters.
 */
#include "EffectTestSupport.h"

#include <gtest/gtest.h>
#include <bit>
#include <cstdint>
#include <vector>

using namespace effecttest;

namespace
{
    // Turns decibels into a gain factor: 0 gives 1, 20 gives 10 and 3 gives about 1.413.
    float decibels (float value) { return std::pow (10.0f, value * 0.05f); }

    // A saturation slot with flat emphasis (amount 1) rendering a full-scale sine.
    Buffer renderSaturation (const SaturationModule::Settings& settings, const Buffer& input)
    {
        return renderThroughSlot (EffectType::saturation, input, [&] (Effect& slot) { slot.saturation.setParameters (settings); });
    }
}

TEST (Saturation, EachCurveShapesTheDrivenSignalAsItsFormulaSays)
{
    // An amount of 1 gives both emphasis filters unity gain, so the band frequency and q have no
    // effect here and the curve can be checked alone.
    constexpr float drive = 3.0f, level = 0.5f, amount = 1.0f;
    const auto pi = juce::MathConstants<float>::pi;
    const auto clampUnit = [] (float x) { return juce::jlimit (-1.0f, 1.0f, x); };

    struct Case { int type; std::function<float (float)> curve; };
    // Curves 2 to 4 apply the drive a second time inside the formula, on top of the gain already
    // in u. At the sine's peak u is about 0.424, so curve 2 takes the sine of about 2.0, past its
    // crest, and folds back; the clamp to ±1 is not reached with these values.
    const Case cases[] = {
        { 1, [] (float u) { return std::tanh (u); } },
        { 2, [&] (float u) { return std::sin (clampUnit (u) * drive * pi * 0.5f); } },
        { 3, [&] (float u) { return 2.0f / (std::exp (-drive * clampUnit (u)) + 1.0f) - 1.0f; } },
        { 4, [&] (float u) { return std::tanh (drive * u) / std::tanh (drive); } },
        { 5, [&] (float u) { return std::atan (clampUnit (u) * drive * amount) / amount; } },
    };

    const auto input = makeSine (2, 4096, 440.0, 48000.0, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type);
        const auto output = renderSaturation ({ c.type, drive, level, 250.0f, amount, 0.1f, 1.0f }, input);

        // The slot works at a tenth of the level; the drive and the output
        // level each act as a plain factor and as decibels.
        for (int i = 0; i < input.getNumSamples(); i += 7)
        {
            // At an input of 1 this is 0.1 * 3 * 1.413, about 0.424. Curve 1 makes that 0.400, and
            // the output factor 10 * 0.5 * 1.059 brings it to about 2.12.
            const auto driven = 0.1f * input.getSample (0, i) * drive * decibels (drive);
            const auto expected = 10.0f * level * decibels (level) * c.curve (driven);
            ASSERT_NEAR (output.getSample (0, i), expected, 2.0e-3f) << "sample " << i;
        }
    }
}

TEST (Saturation, SilentDriveOrDryMixLeaveOnlyTheDrySignal)
{
    // Input gain 0 mutes the shaped path for every curve: the normalised tanh
    // curve takes its limit (the plain input) instead of dividing 0 by 0.
    struct Case { int type; float drive; float dryWet; };
    // The first five cases expect 0.3 of the input. The last two have a live drive but no wet
    // share, so the input must come back whole.
    const Case cases[] = {
        { 1, 0.0f, 0.7f }, { 2, 0.0f, 0.7f }, { 3, 0.0f, 0.7f }, { 4, 0.0f, 0.7f }, { 5, 0.0f, 0.7f },
        { 4, 10.0f, 0.0f }, { 2, 7.0f, 0.0f },
    };

    const auto input = makeNoise (2, 3000, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " drive " << c.drive << " dry/wet " << c.dryWet);
        // A strong, narrow emphasis that would show if the shaped path leaked.
        const auto output = renderSaturation ({ c.type, c.drive, 10.0f, 1000.0f, 20.0f, 2.0f, c.dryWet }, input);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), (1.0f - c.dryWet) * input.getSample (ch, i), 1.0e-5f);
    }
}

TEST (Saturation, TypesOutsideTheFiveCurvesKeepTheLastOne)
{
    const auto input = makeSine (2, 2048, 220.0, 48000.0, 1.0f);
    // Each call starts from a new slot, so no curve carries over between the renders compared. The
    // 2048 samples make four blocks of 512, one for each type listed.
    const auto withType = [&] (std::initializer_list<int> types)
    {
        auto slot = makeSlot (EffectType::saturation);
        auto output = input;
        auto next = types.begin();
        render (*slot, output, 512, [&] (int)
        {
            slot->saturation.setParameters ({ *next, 4.0f, 1.0f, 250.0f, 1.0f, 0.1f, 1.0f });
            // Stays on the last entry rather than stepping to the end, which the next block would
            // dereference; the list must therefore not be empty.
            if (next + 1 != types.end())
                ++next;
        });
        return output;
    };

    // The later blocks ask for types 0, 6 and -1; the curve chosen before them
    // (or tanh, right after preparation) stays.
    EXPECT_LT (maxDifference (withType ({ 2, 0, 6, -1 }), withType ({ 2, 2, 2, 2 })), 1.0e-6f);
    EXPECT_LT (maxDifference (withType ({ 0, 0, 0, 0 }), withType ({ 1, 1, 1, 1 })), 1.0e-6f);
}

// The emphasis filters run two channels side by side: the module gives
// exactly what the framework's own filter, one per channel, gives around
// the curve, bit for bit, for one, two and three channels, blocks longer
// than prepared, and a band that changes between blocks.
TEST (Saturation, ChannelsSideBySideGiveTheFrameworksFiltersBitForBit)
{
    struct Case
    {
        const char* name;
        int numChannels, blockSize;
        float amount;
    };
    const Case cases[] = {
        { "stereo, boosted band", 2, 512, 6.0f },
        { "mono", 1, 256, 3.0f },
        { "three channels, cut band", 3, 512, 0.3f },
        { "stereo, blocks longer than prepared", 2, 1300, 2.0f },
    };
    constexpr double rate = 48000.0;
    constexpr int preparedBlock = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Types run 1 to 5 and then start again, while the band steps through 200, 350, 500 and
        // 650 Hz, so eight blocks reach every curve and change the coefficients at each block
        // boundary.
        const auto settingsFor = [&c] (int block)
        {
            return SaturationModule::Settings { 1 + block % 5, 2.0f, 0.7f, 200.0f + 150.0f * (float) (block % 4), c.amount, 0.4f, 0.8f };
        };

        SaturationModule module;
        module.prepare ({ rate, (juce::uint32) preparedBlock, (juce::uint32) c.numChannels });
        const auto input = makeNoise (c.numChannels, 8 * c.blockSize, 0.9f);
        auto output = input;

        // The plain computation: the framework's filter per channel.
        using Filter = juce::dsp::IIR::Filter<float>;
        using Array = juce::dsp::IIR::ArrayCoefficients<float>;
        // Filters live outside the block loop because their history must survive a change of
        // coefficients; one shared between channels would mix their histories.
        std::vector<Filter> pre ((size_t) c.numChannels), post ((size_t) c.numChannels);
        WaveshaperData shaper;
        shaper.prepareToPlay (rate, preparedBlock, c.numChannels);
        shaper.updateParameters (WaveshaperData::hyperbolicTangent, 1.0f, 1.0f, 1.0f, 1.0f);
        auto expected = input;

        for (int start = 0, block = 0; start < input.getNumSamples(); start += c.blockSize, ++block)
        {
            const auto s = settingsFor (block);
            module.setParameters (s);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), c.numChannels, start, c.blockSize);
            module.process (view);

            shaper.updateParameters (s.type, s.input, s.output, s.amount, s.dryWet);
            // The second filter is the inverse of the first: an amount of 0.3 cuts the band before
            // the curve and raises it by 1 / 0.3 after it.
            const juce::dsp::IIR::Coefficients<float>::Ptr boost = new juce::dsp::IIR::Coefficients<float> (Array::makePeakFilter (rate, s.frequency, s.q, s.amount));
            const juce::dsp::IIR::Coefficients<float>::Ptr cut = new juce::dsp::IIR::Coefficients<float> (Array::makePeakFilter (rate, s.frequency, s.q, 1.0f / s.amount));
            // The shaper is prepared for 512 samples, so a block of 1300 goes through as 512, 512
            // and 276.
            for (int chunk = start; chunk < start + c.blockSize; chunk += preparedBlock)
            {
                const auto length = juce::jmin (preparedBlock, start + c.blockSize - chunk);
                for (int ch = 0; ch < c.numChannels; ++ch)
                {
                    auto* samples = expected.getWritePointer (ch, chunk);
                    // Copied before the filter overwrites the samples in place, since the mix
                    // below needs the untouched input.
                    const std::vector<float> dry (samples, samples + length);
                    juce::dsp::AudioBlock<float> one (&samples, 1, (size_t) length);

                    pre[(size_t) ch].coefficients = boost;
                    pre[(size_t) ch].process (juce::dsp::ProcessContextReplacing<float> (one));
                    // The two gains are multiplied together first and applied once; scaling the
                    // samples twice could round differently and break the bitwise match.
                    one.multiplyBy (s.input * shaper.getGainIn());
                    shaper.shape (samples, length);
                    one.multiplyBy (shaper.getGainOut() * s.output);
                    post[(size_t) ch].coefficients = cut;
                    post[(size_t) ch].process (juce::dsp::ProcessContextReplacing<float> (one));

                    for (int i = 0; i < length; ++i)
                        samples[i] = (1.0f - s.dryWet) * dry[(size_t) i] + s.dryWet * samples[i];
                }
            }
        }

        // Comparing bit patterns is stricter than comparing floats: it also tells 0 from -0.
        for (int ch = 0; ch < c.numChannels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (output.getSample (ch, i)), std::bit_cast<std::uint32_t> (expected.getSample (ch, i)))
                    << "channel " << ch << ", sample " << i;
    }
}
