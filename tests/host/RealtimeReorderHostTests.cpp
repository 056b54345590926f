// Effects moved by the host while a chord holds, in blocks of 64: the audio
// thread allocates nothing for the moves and takes no lock and no page fault
// for them.
#include "RealtimeHostSupport.h"

#include <gtest/gtest.h>
#include <iostream>

using namespace realtimehost;

// The host's automation reverses the order and puts it back, five times
// with all six positions before one block and five times one position per
// block (the order passing through colliding positions, a move begun while
// another runs): first with every effect off (nothing moves: the same
// writes, the same listeners), then with every effect on, once every line
// has been written all the way round. The moves add no allocation, no lock
// and no page fault; the worst blocks are printed.
TEST_F (RealtimeHost, MovingTheEffectsWhileAChordHoldsTakesNothingFromTheAudioThread)
{
    constexpr int size = 64;
    const char* const positionIds[] = { "SAT_POSITION", "FILTER_POSITION", "CHORUS_POSITION",
                                        "FLUTTER_POSITION", "DELAY_POSITION", "REVERB_POSITION" };
    const auto reverseAndBack = [&] (int warmUpBlocks)
    {
        BlocksInBackground blocks (*plugin, size, false, 0, true);
        dispatchUntil ([&] { return blocks.blocksPlayed() > warmUpBlocks; });
        blocks.measureFromNextBlock();
        for (int move = 0; move < 10; ++move)
        {
            const auto positionOf = [move] (int e) { return (float) (move % 2 == 0 ? 5 - e : e) / 5.0f; };
            if (move < 5)
                blocks.automate ({ { parameterOf (*plugin, positionIds[0]), positionOf (0) },
                                   { parameterOf (*plugin, positionIds[1]), positionOf (1) },
                                   { parameterOf (*plugin, positionIds[2]), positionOf (2) },
                                   { parameterOf (*plugin, positionIds[3]), positionOf (3) },
                                   { parameterOf (*plugin, positionIds[4]), positionOf (4) },
                                   { parameterOf (*plugin, positionIds[5]), positionOf (5) } });
            else
                for (int e = 0; e < 6; ++e)
                    blocks.automate (*parameterOf (*plugin, positionIds[e]), positionOf (e));
            const int settled = blocks.blocksPlayed() + 30;
            dispatchUntil ([&] { return blocks.blocksPlayed() >= settled; });
        }
        return blocks.stop();
    };

    auto everyEffectOff = everyEffectOn();
    for (auto& setting : everyEffectOff)
        setting.plain = 0.0f;
    applyPatch (*plugin, everyEffectOff, sampleRate, size);
    const auto still = reverseAndBack (150);
    applyPatch (*plugin, everyEffectOn(), sampleRate, size);
    // (the reverb's rings hold a second)
    const auto moving = reverseAndBack ((int) sampleRate / size + 100);

    for (const auto* played : { &still, &moving })
    {
        EXPECT_EQ (played->fault, "");
        EXPECT_EQ (played->allocations, 0);
        ASSERT_FALSE (played->locks.overflowed);
        EXPECT_EQ (played->pageFaults, 0);
    }
    EXPECT_EQ (locksNotIn (moving.locks, still.locks), 0) << "locks the audio thread took only for the moves";
    std::cout << "blocks of 64 with ten moves of every effect: the worst " << moving.worstCpuMs << " ms of CPU, "
              << moving.worstWallMs << " ms of wall time; the same writes with every effect off: " << still.worstCpuMs
              << " / " << still.worstWallMs << " ms\n";
}
