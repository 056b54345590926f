// The audio thread with the editor open, as a DAW runs it: every parameter
// automated inside the blocks and knobs modulated by matrix rows, while the
// host's message thread draws the editor, while the musician picks presets in
// the editor's browser, while a save dialog opens, and while the voices change
// (their count, legato, a state with another count). Inside processBlock the
// plug-in may neither allocate nor take a lock the engine does not take on its
// own with the editor closed: an open editor, and what is clicked in it, adds
// nothing the audio thread waits for; nor does it fork the host's process.
#include "HostTestSupport.h"
#include "../AllocationCounter.h"
#include "../ThreadClocks.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <set>
#include <thread>
#include <vector>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace hosttest;

namespace
{
// The mutexes the calling thread locked while a LockRecord is alive, in a
// fixed table, since the trap itself may not allocate. The framework's
// wrapper alone locks each automated parameter's listener lock, so the table
// holds some hundreds.
struct LockRecord
{
    static constexpr int capacity = 4096;
    std::array<const void*, capacity> mutexes {};
    int count = 0;
    bool overflowed = false;

    void add (const void* mutex) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (mutexes[(size_t) i] == mutex)
                return;
        if (count == capacity)
            overflowed = true;
        else
            mutexes[(size_t) count++] = mutex;
    }
};

thread_local LockRecord* activeLockRecord = nullptr;

struct ScopedLockRecord
{
    explicit ScopedLockRecord (LockRecord& record) { activeLockRecord = &record; }
    ~ScopedLockRecord() { activeLockRecord = nullptr; }
};
} // namespace

// The trap: the program exports it (ENABLE_EXPORTS), so the loaded bundle's
// calls land here first and go on to the C library's own, found once by name
// (the library exports no inner name to call). A try-lock never waits, so
// only the blocking lock is trapped.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto libraryLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (activeLockRecord != nullptr)
        activeLockRecord->add (mutex);
    return libraryLock (mutex);
}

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

// What one block cost the audio thread: its CPU time (ms) and the page
// faults it took.
struct BlockCost
{
    double milliseconds = 0.0;
    long pageFaults = 0;
};

struct BlocksResult
{
    long allocations = 0;
    LockRecord locks;
    juce::String fault;
    // Page faults taken inside processBlock, and the costliest block by the
    // thread's own CPU clock and by the wall clock (ms).
    long pageFaults = 0;
    double worstCpuMs = 0.0, worstWallMs = 0.0;
};

// Block number block of a run, as a DAW plays it: a chord struck every twenty
// blocks, held for fifteen (or, holding, struck in the first block and held);
// what the plug-in allocates and locks inside processBlock, and the first bad
// sample, go into the result; returns what the block cost.
BlockCost playCountedBlock (juce::AudioPluginInstance& plugin, int block, juce::AudioBuffer<float>& buffer,
                            juce::MidiBuffer& midi, BlocksResult& result, bool holding = false)
{
    midi.clear();
    for (const int note : { 48, 55, 60, 64 })
    {
        if (holding ? block == 0 : block % 20 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (! holding && block % 20 == 15)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    }

    buffer.clear();
    const auto faultsBefore = threadclocks::pageFaults();
    const auto cpuBefore = threadclocks::cpuMilliseconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    {
        const ScopedAllocationCount allocations;
        const ScopedLockRecord locks (result.locks);
        plugin.processBlock (buffer, midi);
        result.allocations += allocations.count();
    }
    const BlockCost cost { threadclocks::cpuMilliseconds() - cpuBefore, threadclocks::pageFaults() - faultsBefore };
    result.worstWallMs = std::max (result.worstWallMs, juce::Time::getMillisecondCounterHiRes() - wallBefore);
    result.worstCpuMs = std::max (result.worstCpuMs, cost.milliseconds);
    result.pageFaults += cost.pageFaults;
    if (result.fault.isEmpty())
        result.fault = firstBadSample (buffer);
    return cost;
}

// Plays blocks on an audio thread of its own while this thread dispatches
// messages; every block a chord sounds and every parameter moves, from the
// same random sequence each time.
BlocksResult playAutomated (juce::AudioPluginInstance& plugin, int numBlocks)
{
    BlocksResult result;
    auto& parameters = plugin.getParameters();

    onAudioThread ([&]
    {
        std::mt19937 random (11);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (256);

        for (int block = 0; block < numBlocks; ++block)
        {
            // Every parameter, the voice count and legato too: their new
            // voices are built on this thread, the host's message thread.
            for (int i = 0; i < ourParameterCount; ++i)
                parameters[i]->setValue ((float) (random() % 1000) / 999.0f);

            playCountedBlock (plugin, block, buffer, midi, result);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    return result;
}

// How many of the locks of one run the baseline run never took.
int locksNotIn (const LockRecord& run, const LockRecord& baseline)
{
    const auto* begin = baseline.mutexes.data();
    const auto* end = begin + baseline.count;
    int added = 0;
    for (int i = 0; i < run.count; ++i)
        if (std::find (begin, end, run.mutexes[(size_t) i]) == end)
            ++added;
    return added;
}
} // namespace

// A plug-in loaded from the bundle and prepared, on the test display, where
// allocations can be counted.
class RealtimeHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
        if (! ScopedAllocationCount::isAvailable())
            GTEST_SKIP() << "no allocation count under the sanitizers";

        plugin = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The same, for tests that click through the display or read it back: ctest
// runs each of them alone, so no other program's window covers the editor or
// comes and goes on the display meanwhile.
class RealtimeHostOnDesktop : public RealtimeHost
{
};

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

namespace
{
// A main preset in the library the browser lists, made from the plug-in's
// own state: its parameters with the given plain values, its voice variance,
// and rows rows in its matrix, taking turns between a global row and a
// per-voice one.
bool writeLibraryPreset (juce::AudioPluginInstance& plugin, const juce::String& name,
                         const std::vector<Setting>& settings, int rows)
{
    auto master = masterOf (stateOf (plugin));
    if (master == nullptr || master->getChildByName ("ModMatrix") == nullptr)
        return false;
    for (int row = 0; row < rows; ++row)
        addSavedMatrixRow (*master, row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ",
                           0.1 + 0.001 * row, row + 1);

    juce::XmlElement preset ("Preset");
    for (const char* tag : { "Parameters", "ModMatrix", "VoiceVarParams" })
    {
        const auto* child = master->getChildByName (tag);
        if (child == nullptr)
            return false;
        preset.addChildElement (new juce::XmlElement (*child));
    }
    for (const auto& setting : settings)
    {
        auto* entry = preset.getChildByName ("Parameters")->getChildByAttribute ("id", setting.id);
        if (entry == nullptr)
            return false;
        entry->setAttribute ("value", setting.plain);
    }
    preset.createNewChildElement ("PatchInfo");

    const auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                            .getChildFile ("TavrinAudio/Quorvane/Presets/Main");
    return folder.createDirectory() && preset.writeTo (folder.getChildFile (name + ".qv"));
}

// Blocks of the given size played on an audio thread of its own from
// construction until stop(), a chord struck every twenty blocks (or, holding,
// held from the first), with what each allocated, locked and cost and its
// peak level; meanwhile this thread goes on as the host's message thread.
// What the blocks before measureFromNextBlock() did is left out when that is
// called. The costs of the first costsKept blocks are kept one by one.
class BlocksInBackground
{
public:
    explicit BlocksInBackground (juce::AudioPluginInstance& p, int size = blockSize, bool measureFromStart = true,
                                 int costsKept = 0, bool hold = false)
        : plugin (p), samplesPerBlock (size), holding (hold), measuring (measureFromStart), costs (reserved (costsKept)),
          peaks (100000, 0.0f), audio ([this] { play(); }) {}
    ~BlocksInBackground() { stop(); }

    int blocksPlayed() const { return blocks.load(); }

    // Counts from the next block the audio thread starts.
    void measureFromNextBlock() { measuring = true; }

    // The host's automation: the parameter moves to the value before the
    // next block, on the audio thread, and the plug-in takes it inside it.
    void automate (juce::AudioProcessorParameter& parameter, float value)
    {
        automatedValue = value;
        automated = &parameter;
    }

    // The loudest sample of the blocks played from first on, up to the last.
    float peakFrom (int first) const
    {
        float peak = 0.0f;
        for (int block = first; block < std::min (blocksPlayed(), (int) peaks.size()); ++block)
            peak = std::max (peak, peaks[(size_t) block]);
        return peak;
    }

    const BlocksResult& stop()
    {
        playing = false;
        if (audio.joinable())
            audio.join();
        return result;
    }

    // Once stopped.
    const std::vector<BlockCost>& blockCosts() const { return costs; }

private:
    static std::vector<BlockCost> reserved (int count)
    {
        std::vector<BlockCost> v;
        v.reserve ((size_t) count);
        return v;
    }

    void play()
    {
        juce::AudioBuffer<float> buffer (2, samplesPerBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; playing; ++block)
        {
            if (auto* parameter = automated.exchange (nullptr))
                parameter->setValue (automatedValue);
            const auto cost = playCountedBlock (plugin, block, buffer, midi, measuring ? result : unmeasured, holding);
            if (costs.size() < costs.capacity())
                costs.push_back (cost);
            if (block < (int) peaks.size())
                peaks[(size_t) block] = buffer.getMagnitude (0, buffer.getNumSamples());
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    juce::AudioPluginInstance& plugin;
    const int samplesPerBlock;
    const bool holding;
    BlocksResult result, unmeasured;
    std::atomic<bool> measuring;
    std::vector<BlockCost> costs;
    std::vector<float> peaks;
    std::atomic<juce::AudioProcessorParameter*> automated { nullptr };
    std::atomic<float> automatedValue { 0.0f };
    std::atomic<bool> playing { true };
    std::atomic<int> blocks { 0 };
    std::thread audio;
};
} // namespace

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
    for (const auto& pick : picks)
        ASSERT_TRUE (writeLibraryPreset (*plugin, pick.name, { { "OUTGAIN", pick.outputGain }, { "NUMVOICES", pick.voices } },
                                         pick.rows));

    // The locks the engine takes on its own, every parameter automated.
    play (*plugin, 4, {});
    playAutomated (*plugin, 40);
    const auto baseline = playAutomated (*plugin, 200);
    ASSERT_FALSE (baseline.locks.overflowed);

    // On a 1600 x 1000 display the editor opens at 1173 x 696; "PATCHES"
    // (the main preset bar's) opens the browser, whose rows start below the
    // table's header, 22 pixels apart.
    HostWindow host (*plugin);
    ASSERT_NE (host.view, nullptr);
    ASSERT_TRUE (dispatchUntil ([&] { return host.view->getWidth() == 1173 && host.view->getHeight() == 696; }, 5000));
    dispatchFor (200);
    clickAt (*host.view, 1108.0f / 1173.0f, 398.0f / 696.0f);
    dispatchFor (200);

    auto* outputGain = parameterOf (*plugin, "OUTGAIN");
    for (size_t row = 0; row < std::size (picks); ++row)
    {
        const auto& pick = picks[row];
        SCOPED_TRACE (pick.name);
        BlocksInBackground blocks (*plugin);
        dispatchFor (100);

        clickAt (*host.view, 97.0f / 1173.0f, (76.0f + 22.0f * (float) row) / 696.0f);
        const auto loadedGain = normalisedOf (*plugin, "OUTGAIN", pick.outputGain);
        const bool loaded = dispatchUntil ([&] { return std::abs (outputGain->getValue() - loadedGain) < 1.0e-4f; }, 5000);
        // Blocks enough for any swap the load left for the audio thread.
        const int blocksAtLoad = blocks.blocksPlayed();
        dispatchUntil ([&] { return blocks.blocksPlayed() > blocksAtLoad + 20; }, 10000);
        const auto& played = blocks.stop();

        ASSERT_TRUE (loaded) << "the click in the browser loaded no preset";
        EXPECT_EQ (played.fault, "");
        EXPECT_EQ (played.allocations, 0) << "the blocks after the load allocated";
        ASSERT_FALSE (played.locks.overflowed);
        EXPECT_EQ (locksNotIn (played.locks, baseline.locks), 0) << "locks the audio thread took only because of the load";
    }
}

namespace
{
// The host starts a helper program, as hosts do (and as the framework does to
// ask the desktop for its theme when the first editor opens): from then on
// every page of the process is shared with the child until it is written
// again, so the first write to each page takes a page fault.
void startHelperProgram()
{
    const auto child = fork();
    if (child == 0)
        _exit (0);
    if (child > 0)
        waitpid (child, nullptr, 0);
}

} // namespace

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
        ASSERT_TRUE (dispatchUntil ([&] { return host.view->getWidth() == 1173 && host.view->getHeight() == 696; }, 5000));
        dispatchFor (200);

        startHelperProgram();
        BlocksInBackground blocks (*plugin, c.size, false);
        // The host writes its own queue for this parameter once after the fork,
        // with a value the switch still reads as off (it snaps to 0), so that
        // the page faults counted below are the plug-in's.
        parameterOf (*plugin, c.onSwitch)->setValue (0.25f);
        dispatchUntil ([&] { return blocks.blocksPlayed() > 150; }, 10000);

        blocks.measureFromNextBlock();
        const int clickedAt = blocks.blocksPlayed();
        clickAt (*host.view, 381.0f / 1173.0f, c.y / 696.0f);
        dispatchUntil ([&] { return blocks.blocksPlayed() > clickedAt + 200; }, 10000);
        const auto& played = blocks.stop();

        ASSERT_NE (parameterOf (*plugin, c.onSwitch)->getValue(), 0.0f) << "the click switched nothing on";
        EXPECT_EQ (played.fault, "");
        EXPECT_EQ (played.allocations, 0);
#if ! defined(QUORVANE_SANITIZED_BUILD)
        // (Under the sanitizers their own runtime writes its tables and
        // caches the first time a new path runs, which faults after the fork.)
        EXPECT_EQ (played.pageFaults, 0) << "the audio thread wrote pages the switch-on left shared or unmapped";
#endif
        std::cout << c.onSwitch << ", blocks of " << c.size << ": the 200 blocks after the click took " << played.pageFaults
                  << " page faults, the worst " << played.worstCpuMs << " ms of CPU, " << played.worstWallMs << " ms of wall time\n";
    }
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
        dispatchUntil ([&] { return closed.blocksPlayed() > 50; }, 10000);
        closed.measureFromNextBlock();
        dispatchUntil ([&] { return closed.blocksPlayed() > 300; }, 10000);
        baseline.locks = closed.stop().locks;
    }
    ASSERT_FALSE (baseline.locks.overflowed);

    double worstCpu = 0.0, worstWall = 0.0;
    for (int cycle = 0; cycle < 5; ++cycle)
    {
        SCOPED_TRACE ("cycle " + juce::String (cycle));
        HostWindow host (*plugin);
        ASSERT_NE (host.view, nullptr);
        ASSERT_TRUE (dispatchUntil ([&] { return host.view->getWidth() == 1173 && host.view->getHeight() == 696; }, 5000));

        BlocksInBackground blocks (*plugin, size, false);
        dispatchUntil ([&] { return blocks.blocksPlayed() > 150; }, 10000);
        blocks.measureFromNextBlock();
        clickAt (*host.view, 84.0f / 1173.0f, 157.0f / 696.0f);
        const bool selected = dispatchUntil ([&] { return looksCyanAt (*host.view, 42.5f / 1173.0f, 157.0f / 696.0f); }, 5000);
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

namespace
{
// Forks of this process, the loaded bundle's included: the C library runs
// the handler before every fork.
std::atomic<int> forks { 0 };

void countForks()
{
    static const bool registered = pthread_atfork ([] { ++forks; }, nullptr, nullptr) == 0;
    ASSERT_TRUE (registered);
}

// Whether a window with this title is shown on the test display.
bool windowShown (const juce::String& title)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // A window can go between the listing and the reading of its name (the
    // dialog's own, as the editor closes); the display's default handler
    // would end the process for that.
    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && ! shown; ++i)
        {
            // The framework sets the name as UTF-8, which XFetchName does not read.
            XTextProperty name {};
            XWindowAttributes attributes {};
            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                shown = title == juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems)
                        && XGetWindowAttributes (display, children[i], &attributes) != 0
                        && attributes.map_state == IsViewable;
                XFree (name.value);
            }
        }
        if (children != nullptr)
            XFree (children);
    }
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return shown;
}

struct CostSummary
{
    int blocks = 0;
    double median = 0.0, worst = 0.0;
    long pageFaults = 0;
};

CostSummary summarise (const std::vector<BlockCost>& costs, size_t from, size_t to)
{
    to = std::min (to, costs.size());
    if (from >= to)
        return {};
    std::vector<double> times;
    CostSummary summary;
    for (auto i = from; i < to; ++i)
    {
        times.push_back (costs[i].milliseconds);
        summary.pageFaults += costs[i].pageFaults;
    }
    std::sort (times.begin(), times.end());
    summary.blocks = (int) times.size();
    summary.median = times[times.size() / 2];
    summary.worst = times.back();
    return summary;
}
} // namespace

// A musician saves the sound while a chord plays, at 128 samples a block:
// the save dialog opens, and the audio thread goes on as before. The dialog
// is a window of the plug-in's own, which starts no process: forking the host
// (to look for a desktop's dialog program, or to run it) makes its memory
// copy-on-write, and the audio thread takes the page faults. The blocks'
// costs around the opening are printed.
TEST_F (RealtimeHostOnDesktop, ASaveDialogOpenedWhileAChordPlaysStartsNoProcessAndGoesWithTheEditor)
{
    constexpr int samples = 128;
    const juce::String title ("Please enter the name of the preset to save");
    countForks();
    prepareAgain (*plugin, sampleRate, samples);
    play (*plugin, 8, {}, samples);

    // On a 1600 x 1000 display the editor opens at 1173 x 696; with no preset
    // shown, the main bar's "SAVE" opens the save dialog.
    auto host = std::make_unique<HostWindow> (*plugin);
    ASSERT_NE (host->view, nullptr);
    ASSERT_TRUE (dispatchUntil ([&] { return host->view->getWidth() == 1173 && host->view->getHeight() == 696; }, 5000));
    dispatchFor (300);

    BlocksInBackground blocks (*plugin, samples, true, 20000);
    dispatchUntil ([&] { return blocks.blocksPlayed() >= 1000; }, 20000);
    const auto forksBefore = forks.load();
    const auto clicked = (size_t) blocks.blocksPlayed();
    clickAt (*host->view, 971.0f / 1173.0f, 398.0f / 696.0f);
    const bool opened = dispatchUntil ([&] { return windowShown (title); }, 5000);
    const auto shown = (size_t) blocks.blocksPlayed();
    dispatchUntil ([&] { return (size_t) blocks.blocksPlayed() >= shown + 500; }, 20000);
    const auto forksWhileOpening = forks.load() - forksBefore;
    const auto& played = blocks.stop();

    ASSERT_TRUE (opened) << "no save dialog showed";
    EXPECT_EQ (forksWhileOpening, 0) << "the dialog started a process";
    EXPECT_EQ (played.fault, "");
    EXPECT_EQ (played.allocations, 0);

    const auto& costs = blocks.blockCosts();
    const auto steady = summarise (costs, 100, clicked);
    const auto opening = summarise (costs, clicked, shown + 500);
    std::printf ("[ figures  ] save dialog at %d samples, CPU per block in ms (median / worst), audio thread's page faults:\n"
                 "             steady, %d blocks: %.3f / %.3f, %ld faults\n"
                 "             from the click to 500 blocks after the window showed, %d blocks: %.3f / %.3f, %ld faults; forks %d\n",
                 samples, steady.blocks, steady.median, steady.worst, steady.pageFaults, opening.blocks, opening.median,
                 opening.worst, opening.pageFaults, forksWhileOpening);

    // The open dialog goes with the editor the host closes.
    host.reset();
    EXPECT_TRUE (dispatchUntil ([&] { return ! windowShown (title); }, 5000)) << "the dialog outlived the editor";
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
    dispatchUntil ([&] { return blocks.blocksPlayed() > 150; }, 10000);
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

TEST_F (RealtimeHost, AChangeOfTheVoicesLeavesTheAudioThreadNothingToAllocateOrLock)
{
    // A sine on every voice, effects off, and 200 matrix rows, half of them
    // per voice, which new voices need made again.
    applyPatch (*plugin, heldSine (0.2f));
    auto master = masterOf (stateOf (*plugin));
    ASSERT_NE (master, nullptr);
    for (int row = 0; row < 200; ++row)
        addSavedMatrixRow (*master, row % 2 == 0 ? "SLOP" : "LFO1", row % 2 == 0 ? "REVERBDRYWET" : "FILTERFREQ",
                           0.001 * row, row + 1);
    const auto sound = withMaster (stateOf (*plugin), *master);

    // The locks the engine takes on its own, every other parameter automated;
    // then the sound again.
    plugin->setStateInformation (sound.getData(), (int) sound.getSize());
    play (*plugin, 4, {});
    playAutomated (*plugin, 40);
    const auto baseline = playAutomated (*plugin, 200);
    ASSERT_FALSE (baseline.locks.overflowed);
    // (new voices the restored legato and count ask for come in meanwhile)
    plugin->setStateInformation (sound.getData(), (int) sound.getSize());
    handOverVoiceChange (*plugin);
    play (*plugin, 4, {});

    // The plug-in's own state with another voice count, as a host restores it.
    const auto withVoices = [] (juce::AudioPluginInstance& p, int voices)
    {
        auto master = masterOf (stateOf (p));
        master->getChildByName ("Parameters")->getChildByAttribute ("id", "NUMVOICES")->setAttribute ("value", voices);
        return withMaster (stateOf (p), *master);
    };

    struct Case
    {
        const char* name;
        std::function<void (juce::AudioPluginInstance&, BlocksInBackground&)> change;
        int voicesAfter;
    };
    const Case cases[] = {
        { "the voice count by automation",
          [] (auto& p, auto& blocks) { blocks.automate (*parameterOf (p, "NUMVOICES"), normalisedOf (p, "NUMVOICES", 3.0f)); },
          3 },
        { "legato by its knob", [] (auto& p, auto&) { parameterOf (p, "LEGATO")->setValue (1.0f); }, 3 },
        { "a state with another voice count",
          [&withVoices] (auto& p, auto&)
          {
              const auto state = withVoices (p, 2);
              p.setStateInformation (state.getData(), (int) state.getSize());
          },
          2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BlocksInBackground blocks (*plugin, blockSize, true, 0, true);   // the chord held
        ASSERT_TRUE (dispatchUntil ([&] { return blocks.blocksPlayed() > 50; }, 10000));
        const float held = blocks.peakFrom (20);
        c.change (*plugin, blocks);

        // The new voices come in once the message thread has built them: the
        // chord held on the old ones fades out, and silence follows.
        const int changedAt = blocks.blocksPlayed();
        const bool replaced = dispatchUntil ([&]
        {
            const int now = blocks.blocksPlayed();
            return now > changedAt + 20 && blocks.peakFrom (now - 10) < 1.0e-4f;
        }, 10000);
        const auto& played = blocks.stop();

        ASSERT_GT (held, 0.05f);
        EXPECT_TRUE (replaced) << "the held chord never faded: no new voices came in";
        EXPECT_EQ (played.fault, "");
        EXPECT_EQ (played.allocations, 0) << "the blocks around the change allocated";
        ASSERT_FALSE (played.locks.overflowed);
        EXPECT_EQ (locksNotIn (played.locks, baseline.locks), 0) << "locks the audio thread took only because of the change";

        // The new count plays: one note more than it has voices takes the
        // voice of the oldest.
        Events chord;
        const int notes[] = { 48, 55, 60, 64, 67 };
        for (int n = 0; n <= c.voicesAfter; ++n)
            chord.push_back ({ n, juce::MidiMessage::noteOn (1, notes[n], (juce::uint8) 100) });
        const auto out = play (*plugin, 12, chord);
        const auto levelOf = [&out] (int note)
        {
            return toneLevel (out, 0, 4 * blockSize, 8 * blockSize, sampleRate, juce::MidiMessage::getMidiNoteInHertz (note));
        };
        EXPECT_LT (levelOf (notes[0]), 0.05 * levelOf (notes[c.voicesAfter]));
        EXPECT_GT (levelOf (notes[1]), 0.5 * levelOf (notes[c.voicesAfter]));

        Events release;
        for (const int note : notes)
            release.push_back ({ 0, juce::MidiMessage::noteOff (1, note) });
        play (*plugin, 200, release);
    }
}
