#include "EffectTestSupport.h"

#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <array>
#include <string>
#include <limits>
#include <random>
#include <vector>

using namespace effecttest;

namespace
{
    // The reverb is linear in its input (its modulation does not depend on
    // it), so rendering with and without a click and subtracting leaves the
    // click's own response, free of what the network does on its own.
    Buffer clickResponse (double sampleRate, const ReverbModule::Settings& settings, int clickAt, int length,
                          float decay = std::numeric_limits<float>::quiet_NaN())
    {
        const auto renderWith = [&] (float click)
        {
            auto slot = makeSlot (EffectType::reverb, sampleRate);
            slot->reverb.setDecay (decay);
            Buffer audio (2, length);
            audio.clear();
            audio.setSample (0, clickAt, click);
            audio.setSample (1, clickAt, click);
            render (*slot, audio, 512, [&] (int) { slot->reverb.setParameters (settings); });
            return audio;
        };

        auto response = renderWith (1.0f);
        const auto without = renderWith (0.0f);

        for (int c = 0; c < 2; ++c)
            response.addFrom (c, 0, without, c, 0, length, -1.0f);

        return response;
    }

    // Every stage passes part of its input straight on, so the click is heard
    // from the first sample the predelay lets through.
    int firstSound (const Buffer& response, int channel, int from)
    {
        for (int i = from; i < response.getNumSamples(); ++i)
            if (response.getSample (channel, i) != 0.0f)
                return i - from;

        return -1;
    }
}

TEST (Reverb, PredelaySettlesToItsShareOfTheRingAtAnyRate)
{
    // The predelay line's read offset glides (1 Hz corner) to the chosen share
    // of its ring, 50,000 samples at 48 kHz and as long in time at any other
    // rate; 0 and 1 both end at no predelay. After a longer wait every
    // line's glide has reached the offset it then keeps for good (its steps
    // are no longer taken), and the click must still land where it did.
    struct Case { double sampleRate; float predelay; int samples; double wait = 2.5; };
    const Case cases[] = {
        { 48000.0, 0.5f, 25000 }, { 44100.0, 0.5f, 22969 }, { 8000.0, 0.5f, 4167 }, { 96000.0, 0.5f, 50000 },
        { 192000.0, 0.25f, 50000 }, { 48000.0, 0.99f, 49500 }, { 48000.0, 0.0f, 0 }, { 48000.0, 1.0f, 0 },
        { 8000.0, 0.5f, 4167, 8.0 }, { 8000.0, 0.99f, 8250, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, predelay " << c.predelay << ", after " << c.wait << " s");
        ReverbModule::Settings settings;
        settings.dryWet = 1.0f;    // no dry part: the output is the network alone
        settings.predelay = c.predelay;

        const auto settled = (int) (c.wait * c.sampleRate);
        const auto response = clickResponse (c.sampleRate, settings, settled, settled + c.samples + 2048);

        EXPECT_NEAR (firstSound (response, 0, settled), c.samples, 1);
        EXPECT_NEAR (firstSound (response, 1, settled), c.samples, 1);
    }
}

TEST (Reverb, TailOfAClickDecaysAwayAtDefaultSettings)
{
    // After the line lengths have swept in (about a second from the start).
    constexpr double rate = 48000.0;
    const auto quarterSecond = (int) (rate / 4), click = (int) (2 * rate);
    const auto response = clickResponse (rate, {}, click, click + 16 * quarterSecond);

    std::vector<double> levels;

    for (int k = 0; k < 16; ++k)
        levels.push_back (rms (response, 0, click + k * quarterSecond, quarterSecond) + rms (response, 1, click + k * quarterSecond, quarterSecond));

    // The eight allpass lines build the tail up within the first second; from
    // its peak on it falls every quarter second, below -60 dB by four seconds
    // (the decay follows the default feedback, 0.5).
    const auto loudest = std::max_element (levels.begin(), levels.end());
    EXPECT_GT (*loudest, 1.0e-3);
    EXPECT_LT (loudest - levels.begin(), 4);

    for (auto k = loudest + 1; k != levels.end(); ++k)
        EXPECT_LT (*k, *(k - 1)) << "quarter second " << (k - levels.begin());

    EXPECT_LT (levels.back(), 1.0e-3 * *loudest);
}

// The first block a prepared reverb plays is a block like any later one:
// its dry share passes and its network answers from empty lines (that block
// used to be silence, the dry sound included). And a network emptied while it
// rings plays, from the next sample on, exactly what an empty one plays.
TEST (Reverb, TheFirstBlockPassesItsInputAndAnEmptiedNetworkPlaysAsANewOne)
{
    ReverbModule::Settings still;
    still.modulationDepth = 0.0f;
    const auto noise = makeNoise (2, 4 * 512, 0.5f, 9);

    // Straight after the preparation, and after a block of silence.
    auto first = noise;
    auto fresh = makeSlot (EffectType::reverb);
    render (*fresh, first, 512, [&] (int) { fresh->reverb.setParameters (still); });
    auto later = makeSlot (EffectType::reverb);
    Buffer silence (2, 512);
    silence.clear();
    later->reverb.setParameters (still);
    later->process (silence);
    auto second = noise;
    render (*later, second, 512, [&] (int) { later->reverb.setParameters (still); });
    EXPECT_GT (peak (first), 0.1f);
    EXPECT_LT (maxDifference (first, second), 1.0e-6f);

    // Filled, then emptied: silence gives silence, and the noise what it
    // gives a new reverb.
    auto filled = makeSlot (EffectType::reverb);
    auto loud = makeNoise (2, 48000, 1.0f, 5);
    render (*filled, loud, 512, [&] (int) { filled->reverb.setParameters (still); });
    filled->beginClearing();
    Buffer tail (2, 4800);
    tail.clear();
    render (*filled, tail, 512, [&] (int) { filled->reverb.setParameters (still); });
    EXPECT_EQ (peak (tail), 0.0f);
    auto afterClear = noise;
    render (*filled, afterClear, 512, [&] (int) { filled->reverb.setParameters (still); });
    EXPECT_LT (maxDifference (afterClear, first), 1.0e-6f);
}

// A reverb that starts (prepared again at a new rate, or switched on for the
// first time after waiting off) is empty and at rest: fed silence, it gives
// silence. Its feedback started at 0.5, a step into the first allpass line
// that rang through the network as a thump.
TEST (Reverb, StartsAtRestAndGivesSilenceForSilence)
{
    {
        SCOPED_TRACE ("prepared again");
        auto slot = makeSlot (EffectType::reverb, 48000.0);
        auto noise = makeNoise (2, 48000, 0.5f);
        render (*slot, noise, 512, [&] (int) { slot->reverb.setParameters ({}); });
        slot->prepareToPlay (96000.0, 512, 2);
        Buffer silence (2, 96000);
        silence.clear();
        render (*slot, silence, 512, [&] (int) { slot->reverb.setParameters ({}); });
        EXPECT_EQ (peak (silence), 0.0f);
    }
    {
        SCOPED_TRACE ("switched on after waiting off");
        EffectChain chain;
        for (int i = 0; i < numEffectTypes; ++i)
            chain.assignEffect (i, effectName ((EffectType) i));
        chain.prepareToPlay (48000.0, 512, 2);
        chain.updateEffectOrder ({ 0, 1, 2, 3, 4, 5 }, {});
        Buffer silence (2, 48000);
        silence.clear();
        render (chain, silence, 512, [&] (int) { ChainSettings().pushInto (chain); });
        chain.setEffectOn (EffectType::reverb, 1.0f);
        render (chain, silence, 512, [&] (int) { ChainSettings().pushInto (chain); });
        EXPECT_EQ (peak (silence), 0.0f);
    }
}

namespace
{
    // Seconds the tail's energy decay curve from the sample from on
    // (integrated backwards, so the modulation's ripple does not matter)
    // takes from −5 to −25 dB.
    double decaySeconds (const Buffer& response, int channel, double sampleRate, int from)
    {
        const int n = response.getNumSamples() - from;
        std::vector<double> remaining ((size_t) n + 1, 0.0);
        for (int i = n - 1; i >= 0; --i)
        {
            const double x = response.getSample (channel, from + i);
            remaining[(size_t) i] = remaining[(size_t) i + 1] + x * x;
        }

        const auto whenBelow = [&] (double decibels)
        {
            const double level = remaining[0] * std::pow (10.0, decibels / 10.0);
            for (int i = 0; i < n; ++i)
                if (remaining[(size_t) i] < level)
                    return (double) i / sampleRate;
            return (double) n / sampleRate;
        };
        return whenBelow (-25.0) - whenBelow (-5.0);
    }
}

// Each channel's tail lasts as long at 96 and 192 kHz as at 48 kHz, up to
// high feedback: the loop around the first allpass line and the lines' moving
// reads (which lose treble on every pass) are set for the rate.
TEST (Reverb, EachChannelDecaysAlikeAtEveryRate)
{
    for (const float feedback : { 0.5f, 0.8f, 0.95f })
    {
        ReverbModule::Settings settings;
        settings.feedback = feedback;
        const auto decaysAt = [&] (double rate)
        {
            const auto seconds = feedback > 0.7f ? 6.0 : 3.0;
            // The tail from 20 ms after the click, past its direct sound.
            const auto response = clickResponse (rate, settings, (int) (0.05 * rate), (int) (seconds * rate), feedback);
            return std::array<double, 2> { decaySeconds (response, 0, rate, (int) (0.07 * rate)),
                                           decaySeconds (response, 1, rate, (int) (0.07 * rate)) };
        };

        const auto reference = decaysAt (48000.0);
        for (const double rate : { 96000.0, 192000.0 })
        {
            const auto decays = decaysAt (rate);
            for (int channel = 0; channel < 2; ++channel)
            {
                SCOPED_TRACE (testing::Message() << "feedback " << feedback << ", channel " << channel << ", " << rate << " Hz");
                EXPECT_GT (reference[(size_t) channel], 0.05);
                EXPECT_NEAR (decays[(size_t) channel] / reference[(size_t) channel], 1.0, 0.05);
            }
        }
    }
}
