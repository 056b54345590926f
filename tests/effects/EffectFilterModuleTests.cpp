#include "EffectTestSupport.h"

#include <gtest/gtest.h>

using namespace effecttest;

namespace
{
    Buffer renderFilter (const EffectFilterModule::Settings& settings, const Buffer& input, double rate = 48000.0)
    {
        return renderThroughSlot (EffectType::filter, input, [&] (Effect& slot) { slot.filter.setParameters (settings); }, rate);
    }
}

TEST (EffectFilter, NoMixGivesTheInputTimesOnePointSeven)
{
    const auto input = makeNoise (2, 8192, 0.5f);

    for (int type = 0; type <= 9; ++type)
    {
        SCOPED_TRACE (type);
        const auto output = renderFilter ({ type, 800.0f, 6.0f, 0.0f, 0.7f }, input);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (c, i), 1.7f * input.getSample (c, i), 2.0e-6f);
    }
}

TEST (EffectFilter, ALowPassKeepsLowTonesAndTakesOutHighOnes)
{
    constexpr double rate = 48000.0;

    struct Case { int type; double frequency; double minGain, maxGain; };
    const Case cases[] = {
        { 1, 100.0, 1.4, 2.0 },      // Ladder-LP2 at 500 Hz: passes, after the 1.7 gain
        { 1, 8000.0, 0.0, 0.1 },     // two octaves and more above: mostly gone
        { 5, 100.0, 0.0, 0.3 },      // Ladder-HP2: the other way round
        { 5, 8000.0, 1.4, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " at " << c.frequency << " Hz");
        const auto input = makeSine (2, 48000, c.frequency, rate, 0.25f);
        const auto output = renderFilter ({ c.type, 500.0f, 0.0f, 1.0f, 0.0f }, input, rate);

        const auto gain = rms (output, 0, 24000, 24000) / rms (input, 0, 24000, 24000);
        EXPECT_GE (gain, c.minGain);
        EXPECT_LE (gain, c.maxGain);
    }
}

// A filter that starts stands at its cutoff from its first block; it used to
// step there over floor (rate × 0.0001) blocks, from 0 after its preparation
// (a quarter of the way at 48 kHz in the first block: far duller).
TEST (EffectFilter, StartsAtItsCutoff)
{
    constexpr double rate = 48000.0;
    const auto input = makeSine (2, 24 * 512, 3000.0, rate, 0.25f);
    const auto output = renderFilter ({ 1, 4000.0f, 1.0f, 1.0f, 0.0f }, input, rate);

    // (past the filter's own start, in the first block and much later)
    const auto first = rms (output, 0, 128, 384), later = rms (output, 0, 20 * 512 + 128, 384);
    EXPECT_GT (later, 0.1);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (first / later), 0.0, 0.5);
}
