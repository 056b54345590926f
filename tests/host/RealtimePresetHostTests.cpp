// A preset picked in the editor's browser while the audio thread plays:
// the load leaves the blocks nothing to allocate or lock.
#include "RealtimeHostSupport.h"

#include <gtest/gtest.h>
#include <vector>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace realtimehost;

TEST_F (RealtimeHostOnDesktop, APresetPickedInTheBrowserLeavesTheAudioThreadNothingToAllocateOrLock)
{
    // The browser lists them in this order; each tells its load by its output gain.
    struct Pick
    {
        const char* name;
        float outputGain;
        float voices;
        int rows;
    };
    const Pick picks[] = { { "A Plain", 0.41f, 8.0f, 0 }, { "B Rows", 0.42f, 6.0f, 300 } };
    libraryMainFolder().deleteRecursively();   // (whatever an earlier test in this program wrote)
    for (const auto& pick : picks)
        ASSERT_TRUE (writeLibraryPreset (*plugin, pick.name, { { "OUTGAIN", pick.outputGain }, { "NUMVOICES", pick.voices } },
                                         pick.rows));

    // The locks the engine takes on its own, every parameter automated.
    play (*plugin, 4, {});
    playAutomated (*plugin, 40);
    const auto baseline = playAutomated (*plugin, 200);
    ASSERT_FALSE (baseline.locks.overflowed);

    // The browser's rows start below the table's header, 22 pixels apart.
    HostWindow host (*plugin);
    ASSERT_NE (host.view, nullptr);
    openBrowser (*host.view);

    auto* outputGain = parameterOf (*plugin, "OUTGAIN");
    for (size_t row = 0; row < std::size (picks); ++row)
    {
        const auto& pick = picks[row];
        SCOPED_TRACE (pick.name);
        BlocksInBackground blocks (*plugin);
        dispatchFor (100);

        clickAt (*host.view, 97.0f / 1173.0f, (76.0f + 22.0f * (float) row) / 696.0f);
        const auto loadedGain = normalisedOf (*plugin, "OUTGAIN", pick.outputGain);
        const bool loaded = dispatchUntil ([&] { return std::abs (outputGain->getValue() - loadedGain) < 1.0e-4f; });
        // Blocks enough for any swap the load left for the audio thread.
        const int blocksAtLoad = blocks.blocksPlayed();
        dispatchUntil ([&] { return blocks.blocksPlayed() > blocksAtLoad + 20; });
        const auto& played = blocks.stop();

        ASSERT_TRUE (loaded) << "the click in the browser loaded no preset";
        EXPECT_EQ (played.fault, "");
        EXPECT_EQ (played.allocations, 0) << "the blocks after the load allocated";
        ASSERT_FALSE (played.locks.overflowed);
        EXPECT_EQ (locksNotIn (played.locks, baseline.locks), 0) << "locks the audio thread took only because of the load";
    }
}
