// The audio thread with the editor open, as a DAW runs it: every parameter
// automated inside the blocks and knobs modulated by matrix rows while the
// host's message thread draws the editor, the first editor of the process
// opened and the matrix tab clicked while a chord plays. Inside processBlock
// the plug-in may neither allocate nor take a lock the engine does not take
// on its own with the editor closed: an open editor, and what is clicked in
// it, adds nothing the audio thread waits for; nor does it fork the host's
// process.
#include "RealtimeHostSupport.h"

#include <gtest/gtest.h>
#include <iostream>
#include <thread>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace realtimehost;

namespace
{
// Matrix rows only the editor can make, put into the plug-in's saved state.
juce::MemoryBlock withModulatedKnobs (juce::AudioPluginInstance& plugin)
{
    struct Row { const char* source; const char* destination; float amount; };
    const Row rows[] = {
        { "LFO1", "FILTERFREQ", 0.4f }, { "LFO2", "REVERBDRYWET", 0.3f },
        { "LFO3", "OSC1FINE", 0.2f }, { "ADSR3", "FILTER2FREQ", 0.5f },
    };

    const auto saved = stateOf (plugin);
    auto master = masterOf (saved);
    if (master == nullptr || master->getChildByName ("ModMatrix") == nullptr)
        return {};
    int id = 1;
    for (const auto& row : rows)
        addSavedMatrixRow (*master, row.source, row.destination, row.amount, id++);
    return withMaster (saved, *master);
}

} // namespace

TEST_F (RealtimeHost, WithTheEditorOpenTheAudioThreadNeitherAllocatesNorTakesALockOfTheEditors)
{
    const auto state = withModulatedKnobs (*plugin);
    ASSERT_GT (state.getSize(), 0u);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    play (*plugin, 4, {});

    // Warm-up and the engine's own locks, with no editor.
    playAutomated (*plugin, 40);
    const auto closed = playAutomated (*plugin, 200);
    EXPECT_EQ (closed.fault, "");
    EXPECT_EQ (closed.allocations, 0);
    ASSERT_FALSE (closed.locks.overflowed);

    HostWindow host (*plugin);
    ASSERT_NE (host.view, nullptr);
    dispatchFor (300);

    const auto open = playAutomated (*plugin, 200);
    EXPECT_EQ (open.fault, "");
    EXPECT_EQ (open.allocations, 0) << "the editor's reactions allocated on the audio thread";
    ASSERT_FALSE (open.locks.overflowed);

    EXPECT_EQ (locksNotIn (open.locks, closed.locks), 0) << "locks the audio thread took only because the editor was open";
}

// A host may start a new audio thread at any time (a new device, a new
// project, a change of the buffer size): the very first block on it
// allocates nothing, C library allocations included, whether it plays a
// chord or also carries the host's automation. (A plug-in's thread-local
// storage, if it had any, would be made by the C library with malloc at a
// thread's first use of it.)
TEST_F (RealtimeHost, TheFirstBlockOnABrandNewThreadAllocatesNothing)
{
    struct Case
    {
        const char* name;
        bool automated;
    };
    const Case cases[] = { { "a chord", false }, { "a chord and every parameter automated", true } };

    // The host's own first automation on a thread, and the plug-in's first
    // blocks, before any thread is measured.
    playAutomated (*plugin, 4);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BlocksResult result;
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            if (c.automated)
                for (int i = 0; i < ourParameterCount; ++i)
                    plugin->getParameters()[i]->setValue ((float) ((i * 37) % 100) / 99.0f);
            playCountedBlock (*plugin, 0, buffer, midi, result);
        });
        audio.join();
        EXPECT_EQ (result.fault, "");
        EXPECT_EQ (result.allocations, 0) << "the first block on a new thread allocated";
    }
}

// The first editor of the process opens while a chord plays, in blocks of
// 64: the plug-in made its desktop right after it was loaded (on Linux the
// framework then asks the desktop for its theme and scale, through helper
// programs where no settings manager answers), so opening the editor forks
// nothing and the audio thread takes no page fault for it.
TEST_F (RealtimeHost, TheFirstEditorOpenedWhileAChordPlaysForksNothing)
{
    constexpr int size = 64;
    countForks();
    plugin->prepareToPlay (sampleRate, size);
    dispatchFor (300);

    BlocksInBackground blocks (*plugin, size, false);
    dispatchUntil ([&] { return blocks.blocksPlayed() > 150; });
    blocks.measureFromNextBlock();
    const auto forksBefore = forks.load();
    {
        HostWindow host (*plugin);
        ASSERT_NE (host.view, nullptr);
        dispatchFor (300);
    }
    const auto forksWhileOpen = forks.load() - forksBefore;
    const auto& played = blocks.stop();

    EXPECT_EQ (forksWhileOpen, 0) << "the first editor started a process";
    EXPECT_EQ (played.fault, "");
    EXPECT_EQ (played.pageFaults, 0);
    std::cout << "blocks of 64 while the first editor opened: " << played.pageFaults << " page faults, the worst "
              << played.worstCpuMs << " ms of CPU, " << played.worstWallMs << " ms of wall time\n";
}

// The "MOD MATRIX" tab clicked while a chord plays, in five cycles of
// opening and closing the editor: the blocks after the click allocate
// nothing, take no lock the engine does not take with the editor closed and
// take no page fault, from the click until the page shows and 300 ms on. The
// page builds its rows on the message thread and holds the matrix lock only
// while it copies what the rows show.
TEST_F (RealtimeHostOnDesktop, ClickingTheMatrixTabWhileAChordPlaysLeavesTheAudioThreadNothingToDo)
{
    constexpr int size = 64;
    plugin->prepareToPlay (sampleRate, size);

    BlocksResult baseline;
    {
        BlocksInBackground closed (*plugin, size, false);
        dispatchUntil ([&] { return closed.blocksPlayed() > 50; });
        closed.measureFromNextBlock();
        dispatchUntil ([&] { return closed.blocksPlayed() > 300; });
        baseline.locks = closed.stop().locks;
    }
    ASSERT_FALSE (baseline.locks.overflowed);

    double worstCpu = 0.0, worstWall = 0.0;
    for (int cycle = 0; cycle < 5; ++cycle)
    {
        SCOPED_TRACE ("cycle " + juce::String (cycle));
        HostWindow host (*plugin);
        ASSERT_NE (host.view, nullptr);
        ASSERT_TRUE (dispatchUntil ([&] { return host.view->getWidth() == 1173 && host.view->getHeight() == 696; }));

        BlocksInBackground blocks (*plugin, size, false);
        dispatchUntil ([&] { return blocks.blocksPlayed() > 150; });
        blocks.measureFromNextBlock();
        clickAt (*host.view, 84.0f / 1173.0f, 157.0f / 696.0f);
        const bool selected = dispatchUntil ([&] { return looksCyanAt (*host.view, 42.5f / 1173.0f, 157.0f / 696.0f); });
        dispatchFor (300);
        const auto& played = blocks.stop();

        EXPECT_TRUE (selected) << "the click did not select the matrix page";
        EXPECT_EQ (played.fault, "");
        EXPECT_EQ (played.allocations, 0);
        ASSERT_FALSE (played.locks.overflowed);
        EXPECT_EQ (locksNotIn (played.locks, baseline.locks), 0) << "locks the audio thread took only because of the click";
        EXPECT_EQ (played.pageFaults, 0);
        worstCpu = std::max (worstCpu, played.worstCpuMs);
        worstWall = std::max (worstWall, played.worstWallMs);
    }
    std::cout << "blocks of 64 after a click on the matrix tab, five cycles: the worst " << worstCpu << " ms of CPU, "
              << worstWall << " ms of wall time\n";
}
