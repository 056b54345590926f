// What a move between two orders changes: the sounding effects the two orders
// run alike at their start and at their end stay; the range between moves,
// and what rings out of it joins the chain where the shared end begins.
#include "effects/EffectMove.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
using enum EffectType;
using Sounding = std::array<bool, numEffectTypes>;

// One flag per effect, in the order of the EffectType values. Flags left out of the list would be
// false, so an effect added to the enum counts as silent here until it gets its own true.
constexpr Sounding allSounding { true, true, true, true, true, true };

Sounding soundingOnly (std::initializer_list<EffectType> effects)
{
    // The empty braces set every flag to false; without them the effects not listed would hold
    // indeterminate values.
    Sounding sounding {};
    for (const auto effect : effects)
        sounding[(size_t) effect] = true;
    return sounding;
}
} // namespace

// Each case is worked out by dropping the silent effects from both orders, then the start and the
// end they share. With the chorus and the delay swapped, saturation and filter go from the front
// and reverb from the back. Flutter keeps its place but lies inside the range, so it moves too.
TEST (EffectMove, MovesTheRangeTheOrdersRunDifferentlyAndJoinsWhereTheirSharedEndBegins)
{
    struct Case
    {
        const char* name;
        EffectMove::Order from, to;
        // Indexed by effect type, not by place in either order.
        Sounding sounding;
        // The same effects in the sequence of from and of to, so both lists need equal lengths:
        // the loop below indexes both by one count.
        std::vector<EffectType> oldStages, newStages;
        // Stays blank when no sounding effect follows the range, or when nothing moves.
        EffectType joinsBefore;
    };
    const Case cases[] = {
        { "the chorus and the delay swapped", { saturation, filter, chorus, flutter, delay, reverb },
          { saturation, filter, delay, flutter, chorus, reverb }, allSounding,
          { chorus, flutter, delay }, { delay, flutter, chorus }, reverb },
        { "the reverb taken to the top", { saturation, filter, chorus, flutter, delay, reverb },
          { reverb, saturation, filter, chorus, flutter, delay }, allSounding,
          { saturation, filter, chorus, flutter, delay, reverb }, { reverb, saturation, filter, chorus, flutter, delay }, blank },
        { "all six reversed", { saturation, filter, chorus, flutter, delay, reverb },
          { reverb, delay, flutter, chorus, filter, saturation }, allSounding,
          { saturation, filter, chorus, flutter, delay, reverb }, { reverb, delay, flutter, chorus, filter, saturation }, blank },
        { "the delay and the reverb swapped at the end", { saturation, filter, chorus, flutter, delay, reverb },
          { saturation, filter, chorus, flutter, reverb, delay }, allSounding, { delay, reverb }, { reverb, delay }, blank },
        // (the silent ones between pass their input wherever they run)
        { "two sounding effects swapped past silent ones", { saturation, filter, chorus, flutter, delay, reverb },
          { saturation, filter, delay, flutter, chorus, reverb }, soundingOnly ({ chorus, delay, saturation }),
          { chorus, delay }, { delay, chorus }, blank },
        { "only silent effects moved", { saturation, filter, chorus, flutter, delay, reverb },
          { filter, saturation, chorus, flutter, delay, reverb }, soundingOnly ({ delay, reverb }), {}, {}, blank },
        { "the same order", { saturation, filter, chorus, flutter, delay, reverb },
          { saturation, filter, chorus, flutter, delay, reverb }, allSounding, {}, {}, blank },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto move = EffectMove::between (c.from, c.to, c.sounding);
        // Has to stop the test on a mismatch, since the loop would otherwise read past the
        // expected lists.
        ASSERT_EQ (move.count, (int) c.oldStages.size());
        for (int k = 0; k < move.count; ++k)
        {
            EXPECT_EQ (move.oldStages[(size_t) k], c.oldStages[(size_t) k]) << k;
            EXPECT_EQ (move.newStages[(size_t) k], c.newStages[(size_t) k]) << k;
            EXPECT_TRUE (move.moves (c.oldStages[(size_t) k]));
        }
        // Outside the loop, so that cases with no moved stages check it as well.
        EXPECT_EQ (move.joinsBefore, c.joinsBefore);
    }
}
