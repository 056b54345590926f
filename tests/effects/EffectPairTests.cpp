// An effect's second slot takes over its sound without a cut: a slot that
// takes another's voice (its settings, glides and modulation) plays, from its
// empty lines, exactly as the other does once that one has forgotten what it
// heard, for every effect; and forgetting is done in slices no larger than
// asked for, leaving a slot that holds nothing.
#include "AllocationCounter.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace effecttest;

TEST (EffectPair, ASlotThatTakesAnothersVoicePlaysAsTheOtherOnceItForgot)
{
    const auto played = makeNoise (2, 60 * 512, 0.5f, 21), heard = makeNoise (2, 40 * 512, 0.5f, 22);
    for (int e = 0; e < numEffectTypes; ++e)
    {
        const auto effect = (EffectType) e;
        SCOPED_TRACE (effectName (effect));
        auto first = makeSlot (effect), second = makeSlot (effect);

        // (settings that move, so that glides and modulation stand mid-way)
        auto firstOut = played;
        render (*first, firstOut, 512, [&] (int start) { movingSettings (start / 512).pushInto (*first); });
        ASSERT_FALSE (first->holdsNothing());
        ASSERT_TRUE (second->holdsNothing());

        long allocations = 0;
        int largestSlice = 0, slices = 0;
        {
            ScopedAllocationCount count;
            second->takeVoiceOf (*first);
            first->beginClearing();
            constexpr int slice = 64 * EffectChain::clearSamplesPerSample;
            for (int zeroed = first->clearSome (slice); zeroed > 0; zeroed = first->clearSome (slice))
            {
                largestSlice = std::max (largestSlice, zeroed);
                ++slices;
            }
            allocations = count.count();
        }
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
        }
        EXPECT_LE (largestSlice, 64 * EffectChain::clearSamplesPerSample);
        EXPECT_TRUE (first->holdsNothing()) << "after " << slices << " slices";

        auto fromFirst = heard, fromSecond = heard;
        render (*first, fromFirst, 512, [&] (int start) { movingSettings (60 + start / 512).pushInto (*first); });
        render (*second, fromSecond, 512, [&] (int start) { movingSettings (60 + start / 512).pushInto (*second); });
        EXPECT_GT (peak (fromSecond), 1.0e-3f);
        EXPECT_EQ (maxDifference (fromFirst, fromSecond), 0.0f);
    }
}

// The slots of one effect lend the live one to ring-outs while a spare holds
// nothing, one fewer than they are; a move back takes the very slot it names
// back, and the slot whose ring-out is over is cleared a slice at a time and
// lent again; the live slot always takes the voice it goes on from.
TEST (EffectPair, LendsASpareForEachRingOutAndTakesTheNamedOneBack)
{
    for (const auto effect : { EffectType::delay, EffectType::reverb, EffectType::chorus })
    {
        SCOPED_TRACE (effectName (effect));
        EffectPair set (effect);
        ASSERT_TRUE (set.prepareToPlay (48000.0, 512, 2));
        const auto heard = makeNoise (2, 512, 0.5f, 23);
        const auto hear = [&] (Effect& slot)
        {
            slot.setActive (true);
            auto block = heard;
            slot.process (block, effect, true);
        };

        std::vector<Effect*> ringing;
        hear (set.live());
        for (int k = 1; k < EffectPair::numSlots; ++k)
        {
            ASSERT_TRUE (set.canLendLive());
            auto* lent = &set.lendLive();
            EXPECT_NE (lent, &set.live());
            EXPECT_FALSE (lent->holdsNothing());
            EXPECT_TRUE (set.live().holdsNothing());
            ringing.push_back (lent);
            hear (set.live());
        }
        EXPECT_FALSE (set.canLendLive());
        EXPECT_EQ (set.ringingSlots(), EffectPair::numSlots - 1);
        EXPECT_FALSE (set.freesASpare());

        // (the first ring-out's order comes back: that slot plays again)
        auto* live = &set.live();
        auto* nowRinging = &set.swapWithRingOut (*ringing.front());
        EXPECT_EQ (&set.live(), ringing.front());
        EXPECT_EQ (nowRinging, live);
        EXPECT_EQ (set.ringingSlots(), EffectPair::numSlots - 1);

        set.endRingOut (*nowRinging);
        EXPECT_EQ (set.ringingSlots(), EffectPair::numSlots - 2);
        while (set.clearSome (64 * EffectChain::clearSamplesPerSample) > 0) {}
        EXPECT_TRUE (nowRinging->holdsNothing());
        ASSERT_TRUE (set.canLendLive());
        EXPECT_EQ (&set.lendLive(), ringing.front());
        EXPECT_EQ (&set.live(), nowRinging);
    }
}
