// An effect's first switch-on clicked in the editor after the host process
// forked: the audio thread takes no page fault for it.
#include "RealtimeHostSupport.h"

#include <gtest/gtest.h>
#include <iostream>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace realtimehost;

// A first switch-on clicked in the editor while a chord plays, after the host
// process forked: the effect's lines and the buffers its switch fades through
// are made writable before the switch reaches the audio thread, so the blocks
// that follow take no page fault. (Before, the reverb's first blocks wrote
// eighteen such pages each, the delay's two every sixteen blocks of 64, at a
// tenth to a third of a millisecond of CPU per fault on a loaded machine.)
TEST (RealtimeHostSwitchOnOnDesktop, AFirstSwitchOnInTheEditorFindsTheEffectsMemoryWritable)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";

    // The "Active" switches of the effect list in a 1173 x 696 editor.
    struct Case
    {
        const char* onSwitch;
        float y;
        int size;
    };
    // (the flutter's lines are the chorus's kind)
    const Case cases[] = { { "REVERBBYPASS", 633.0f, 64 }, { "DELAYBYPASS", 597.0f, 64 }, { "CHORUSBYPASS", 525.0f, 64 },
                           { "REVERBBYPASS", 633.0f, 512 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.onSwitch) + " in blocks of " + juce::String (c.size));
        auto plugin = HostedPlugin::create (sampleRate, c.size);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, c.size);
        HostWindow host (*plugin);
        ASSERT_NE (host.view, nullptr);
        ASSERT_TRUE (dispatchUntil ([&] { return host.view->getWidth() == 1173 && host.view->getHeight() == 696; }));
        dispatchFor (200);

        startHelperProgram();
        BlocksInBackground blocks (*plugin, c.size, false);
        // The host writes its own queue for this parameter once after the fork,
        // with a value the switch still reads as off (it snaps to 0), so that
        // the page faults counted below are the plug-in's.
        parameterOf (*plugin, c.onSwitch)->setValue (0.25f);
        dispatchUntil ([&] { return blocks.blocksPlayed() > 150; });

        blocks.measureFromNextBlock();
        clickAt (*host.view, 381.0f / 1173.0f, c.y / 696.0f);
        // 200 blocks from the switch-on (the host hears of it as 1), however
        // late a loaded machine lets the editor take the click.
        dispatchUntil ([&] { return parameterOf (*plugin, c.onSwitch)->getValue() > 0.5f; });
        const int switchedAt = blocks.blocksPlayed();
        dispatchUntil ([&] { return blocks.blocksPlayed() > switchedAt + 200; });
        const auto& played = blocks.stop();

        ASSERT_NE (parameterOf (*plugin, c.onSwitch)->getValue(), 0.0f) << "the click switched nothing on";
        EXPECT_EQ (played.fault, "");
        EXPECT_EQ (played.allocations, 0);
#if ! defined(QUORVANE_SANITIZED_BUILD)
        // (Under the sanitizers their own runtime writes its tables and
        // caches the first time a new path runs, which faults after the fork.)
        EXPECT_EQ (played.pageFaults, 0) << "the audio thread wrote pages the switch-on left shared or unmapped";
#endif
        std::cout << c.onSwitch << ", blocks of " << c.size << ": the blocks from the click to 200 after the switch-on took "
                  << played.pageFaults << " page faults, the worst " << played.worstCpuMs << " ms of CPU, " << played.worstWallMs << " ms of wall time\n";
    }
}
