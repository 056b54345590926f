// An effect's second slot takes over its sound without a cut: a slot that
// takes another's voice (its settings, glides and modulation) plays, from its
// empty lines, exactly as the other does once that one has forgotten what it
// heard, for every effect; and forgetting is done in slices no larger than
// asked for, leaving a slot that holds nothing.
#include "AllocationCounter.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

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
