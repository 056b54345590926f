/*
 * Drives one chain with all six effects switched on through settings at the ends of their ranges
 * and inside them, and checks that its output stays finite and bounded. A helper builds each group
 * of settings from a function giving a share of the range. For each sample rate a new chain is
 * prepared, then every setting is run against every input. State is carried from one run to the
 * next within a rate, so the order of settings and inputs is part of the test.
 */
#include "EffectTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace effecttest;

namespace
{
    // Every effect parameter at one end of its range or at a point inside it:
    // where() gives 0 for the minimum, 1 for the maximum, or a share of the range.
    ChainSettings extremes (const std::function<float()>& where)
    {
        // where() is called afresh for each value, so a random source gives every parameter its
        // own share, while a constant one puts them all at the same end.
        const auto in = [&] (float low, float high) { return low + where() * (high - low); };
        // Rounds to the nearest whole number: a share of 0.3 in 0 to 11 gives 3.3, hence 3.
        const auto whole = [&] (int low, int high) { return (int) std::lround (in ((float) low, (float) high)); };

        ChainSettings e;
        e.saturation = { whole (0, 5), in (0, 10), in (0, 10), in (40, 8000), in (0, 30), in (0.01f, 10), in (0, 1) };
        e.filter = { whole (0, 10), in (20, 20000), in (0, 10), in (0, 1), in (0, 1) };

        for (ModulatedDelay::Settings* s : { (ModulatedDelay::Settings*) &e.chorus, (ModulatedDelay::Settings*) &e.flutter })
        {
            // The two cutoffs are drawn separately, so a random setting may put the high pass
            // above the low pass.
            s->lowPass = in (20, 21000);
            s->highPass = in (20, 21000);
            s->osc1Rate = in (0, 2000);
            s->osc1Depth = in (0, 0.2f);
            s->osc1Shape = whole (0, 11);
            s->osc1Phase = in (0, 1);
            s->osc2Shape = whole (0, 11);
            s->osc2Rate = in (0, 2000);
            s->osc2Depth = in (0, 0.2f);
            s->osc2Phase = in (0, 1);
        }

        e.chorus.feedback = in (-90, -40);
        e.chorus.mix = in (0, 1);
        e.flutter.feedback = in (-999, -0.5f);
        e.flutter.totalDepth = in (0, 1);
        // Rounding the share makes the last value a plain 0 or 1.
        e.delay = { in (0, 2), in (0, 2), in (0, 6), in (0, 6), in (0, 1), in (20, 21000), in (20, 21000), in (0, 1), std::round (where()) };
        e.reverb = { in (0, 1), in (20, 21000), in (20, 21000), in (0, 1), in (0, 1), in (0, 1), in (0, 1), in (0, 1), in (0, 2) };
        e.delaySync = std::round (where());
        e.pingPong = std::round (where());
        e.bpm = in (1, 999);
        return e;
    }
}

TEST (EffectChainRobustness, EveryEffectOnStaysFiniteAndBoundedForAnyInputSettingAndRate)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Rate { double sampleRate; int blockSize; };
    // At the lowest rate half the sample rate is about 617 Hz, far below the 21000 that the
    // cutoffs reach.
    const Rate rates[] = { { 1234.5678, 64 }, { 8000.0, 100 }, { 44100.0, 512 }, { 96000.0, 1024 }, { 192000.0, 333 }, { 384000.0, 2048 } };

    struct Input { const char* name; std::function<float (int channel, int index)> sample; };
    std::mt19937 noise (1);
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    const Input inputs[] = {
        { "silence",    [] (int, int) { return 0.0f; } },
        { "full scale", [] (int c, int i) { return ((i / 37 + c) % 2) == 0 ? 1.0f : -1.0f; } },
        { "1e5",        [] (int c, int i) { return ((i / 101 + c) % 2) == 0 ? 1.0e5f : -1.0e5f; } },
        { "random",     [&] (int, int) { return unit (noise); } },
    };

    // A generator apart from the noise, with a fixed seed, so the settings drawn do not depend on
    // how much noise is used.
    std::mt19937 draw (2);
    std::uniform_real_distribution<float> share (0.0f, 1.0f);
    struct Setting { const char* name; ChainSettings values; };
    std::vector<Setting> settings {
        { "defaults", ChainSettings() },
        { "minimum",  extremes ([] { return 0.0f; }) },
        { "maximum",  extremes ([] { return 1.0f; }) },
    };
    for (int k = 0; k < 2; ++k)
        settings.push_back ({ "random", extremes ([&] { return share (draw); }) });
    settings.push_back ({ "no tempo", extremes ([] { return 1.0f; }) });
    // Everything else in this setting stays at its maximum; only the tempo is not a number.
    settings.back().values.bpm = nan;

    for (const auto& rate : rates)
    {
        auto chain = std::make_unique<EffectChain>();
        chain->prepareToPlay (rate.sampleRate, rate.blockSize, 2);
        chain->updateEffectOrder ({ 0, 1, 2, 3, 4, 5 }, { 1, 1, 1, 1, 1, 1 });

        // Settings and inputs follow each other through one chain, so what the
        // lines still hold counts too: the bound follows the loudest input so far.
        auto loudestSoFar = 1.0f;

        for (const auto& setting : settings)
        {
            for (const auto& input : inputs)
            {
                SCOPED_TRACE (testing::Message() << rate.sampleRate << " Hz, " << setting.name << " settings, " << input.name);
                // A tenth of a second, but at least 4096 samples: 1234.5678 Hz would give only
                // 123, while 384000 Hz gives 38400.
                const auto length = juce::jmax (4096, (int) (rate.sampleRate * 0.1));
                auto audio = makeSignal (2, length, input.sample);
                loudestSoFar = juce::jmax (loudestSoFar, peak (audio));

                render (*chain, audio, rate.blockSize, [&] (int) { setting.values.pushInto (*chain); });

                // Ends the whole test at the first failure, since a value that is not finite could
                // linger in the chain and fail every later run.
                ASSERT_TRUE (allFinite (audio));
                EXPECT_LE (peak (audio), 100.0f * loudestSoFar);
            }
        }
    }
}
