// The plan of a move between two orders: the largest set of sounding effects
// the two orders run alike stays in place, and each other sounding effect's
// input is drawn, in one half, from a tap that the half has taken before it.
#include "effects/EffectMove.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
using enum EffectType;
using Sounding = std::array<bool, numEffectTypes>;

constexpr Sounding allSounding { true, true, true, true, true, true };

Sounding soundingOnly (std::initializer_list<EffectType> effects)
{
    Sounding sounding {};
    for (const auto effect : effects)
        sounding[(size_t) effect] = true;
    return sounding;
}

// Where a moved effect's input is drawn: the half, and the tap (0 the
// chain's input, k the output of the k'th staying effect).
struct Blend
{
    EffectType effect;
    int half;
    int tap;
};
} // namespace

TEST (EffectMove, KeepsTheLargestSetInTheSameOrderAndDrawsEachMovedInputFromATapBeforeIt)
{
    struct Case
    {
        const char* name;
        EffectMove::Order from, to;
        Sounding sounding;
        std::vector<EffectType> kept;
        std::vector<Blend> blends;    // of the sounding moved effects
    };
    const Case cases[] = {
        // Swapped with a silent one between: the delay stays, the chorus
        // fades in after it hearing the chain's input until it is in.
        { "chorus and delay swapped", { saturation, filter, chorus, flutter, delay, reverb },
          { saturation, filter, delay, flutter, chorus, reverb }, soundingOnly ({ chorus, delay }), { delay },
          { { chorus, 1, 0 } } },
        // Moved up before the filter: while it fades out its input is drawn
        // to the saturation's output, where it will run.
        { "the delay moved up", { saturation, filter, chorus, flutter, delay, reverb },
          { saturation, delay, filter, chorus, flutter, reverb }, allSounding,
          { saturation, filter, chorus, flutter, reverb }, { { delay, 0, 1 } } },
        // Moved down after the flutter: while it fades in there its input is
        // drawn from the saturation's output, where it ran.
        { "the filter moved down", { saturation, filter, chorus, flutter, delay, reverb },
          { saturation, chorus, flutter, filter, delay, reverb }, allSounding,
          { saturation, chorus, flutter, delay, reverb }, { { filter, 1, 1 } } },
        // All six reversed: one stays, the one missed most when out.
        { "all six reversed", { saturation, filter, chorus, flutter, delay, reverb },
          { reverb, delay, flutter, chorus, filter, saturation }, allSounding, { reverb },
          { { saturation, 1, 0 }, { filter, 1, 0 }, { chorus, 1, 0 }, { flutter, 1, 0 }, { delay, 1, 0 } } },
        // Of two pairs swapped, one of each pair stays: the heavier.
        { "two pairs swapped", { saturation, filter, chorus, flutter, delay, reverb },
          { filter, saturation, chorus, flutter, reverb, delay }, allSounding,
          { filter, chorus, flutter, reverb }, { { saturation, 1, 0 }, { delay, 1, 3 } } },
        // A silent effect passes its input wherever it runs and never counts
        // as staying, so the sounding ones that keep their order all stay.
        { "silent effects among the moved", { saturation, filter, chorus, flutter, delay, reverb },
          { reverb, filter, chorus, flutter, delay, saturation }, soundingOnly ({ filter, delay, reverb }),
          { filter, delay }, { { reverb, 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EffectMove move;
        move.plan (c.from, c.to, c.sounding);

        for (int e = 0; e < numEffectTypes; ++e)
        {
            const auto effect = (EffectType) e;
            const bool expectedKept = std::find (c.kept.begin(), c.kept.end(), effect) != c.kept.end();
            EXPECT_EQ (move.keeps (effect), expectedKept) << effectName (effect);
        }

        for (int half = 0; half < 2; ++half)
        {
            const auto& stages = move.stagesOf (half);
            const auto& order = half == 0 ? c.from : c.to;
            std::vector<int> tapsTaken { move.tapsInput (half) ? 0 : -1 };
            for (size_t k = 0; k < stages.size(); ++k)
            {
                const auto& stage = stages[k];
                EXPECT_EQ (stage.effect, order[k]);
                EXPECT_EQ (stage.stays, move.keeps (stage.effect));

                if (c.sounding[(size_t) stage.effect] && ! stage.stays)
                {
                    int expectedTap = -1;
                    for (const auto& blend : c.blends)
                        if (blend.effect == stage.effect && blend.half == half)
                            expectedTap = blend.tap;
                    EXPECT_EQ (stage.blendTap, expectedTap) << effectName (stage.effect) << " in half " << half;
                }

                // Its tap is taken before it runs.
                if (stage.blendTap >= 0)
                    EXPECT_NE (std::find (tapsTaken.begin(), tapsTaken.end(), stage.blendTap), tapsTaken.end())
                        << effectName (stage.effect) << " in half " << half;
                if (stage.tapAfter >= 0)
                    tapsTaken.push_back (stage.tapAfter);
            }
        }
    }
}
