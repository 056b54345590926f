#pragma once

// What the real-time host tests share: the audio thread played as a DAW
// plays it, with what the plug-in allocates, locks, waits for and costs
// inside each processBlock counted (allocations by the test program's own
// operator new and malloc and its kin, AllocationCounter; blocking locks and
// how long each took by its trap of pthread_mutex_lock,
// RealtimeHostSupport.cpp), and the fixtures that load the bundle for it. The tests themselves go by
// scene, one file each: the editor open, a preset picked in the browser, an
// effect switched on, the save dialog, a change of the voices.

#include "HostTestSupport.h"
#include "../AllocationCounter.h"
#include "../ThreadClocks.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace realtimehost
{
using namespace hosttest;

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

inline thread_local LockRecord* activeLockRecord = nullptr;

struct ScopedLockRecord
{
    explicit ScopedLockRecord (LockRecord& record) { activeLockRecord = &record; }
    ~ScopedLockRecord() { activeLockRecord = nullptr; }
};

// The calling thread's waits for a lock another thread held, while a
// LockWaits is active, told apart by who took the lock: the plug-in (a call
// from the loaded bundle) or the host's own hosting code around it; those
// longer than waitBoundMicroseconds are counted.
struct LockWaits
{
    static constexpr double waitBoundMicroseconds = 50.0;

    struct Taker
    {
        long waits = 0, longerThanBound = 0;
        double longestMicroseconds = 0.0;
    };
    Taker plugin, host;

    void add (bool byPlugin, double microseconds) noexcept
    {
        auto& taker = byPlugin ? plugin : host;
        ++taker.waits;
        if (microseconds > waitBoundMicroseconds)
            ++taker.longerThanBound;
        taker.longestMicroseconds = std::max (taker.longestMicroseconds, microseconds);
    }
};

inline thread_local LockWaits* activeLockWaits = nullptr;

struct ScopedLockWaits
{
    explicit ScopedLockWaits (LockWaits& waits) { activeLockWaits = &waits; }
    ~ScopedLockWaits() { activeLockWaits = nullptr; }
};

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
    LockWaits waits;
    juce::String fault;
    // Page faults taken inside processBlock, and the costliest block by the
    // thread's own CPU clock and by the wall clock (ms).
    long pageFaults = 0;
    double worstCpuMs = 0.0, worstWallMs = 0.0;
};

// Puts the calling thread at a real-time priority, as DAWs run their audio
// threads, where the machine allows it (false where it does not). The
// framework's locks inherit priority, so a thread that holds one the audio
// thread waits for runs at once at the audio thread's priority, however
// loaded the machine: without it, a thread preempted inside such a lock keeps
// the audio thread waiting for as long as the machine keeps it off.
inline bool playAtRealtimePriority()
{
    sched_param priority {};
    priority.sched_priority = (sched_get_priority_min (SCHED_FIFO) + sched_get_priority_max (SCHED_FIFO)) / 2;
    return pthread_setschedparam (pthread_self(), SCHED_FIFO, &priority) == 0;
}

// Block number block of a run, as a DAW plays it: a chord struck every twenty
// blocks, held for fifteen (or, holding, struck in the first block and held);
// what the plug-in allocates and locks inside processBlock, and the first bad
// sample, go into the result; returns what the block cost.
inline BlockCost playCountedBlock (juce::AudioPluginInstance& plugin, int block, juce::AudioBuffer<float>& buffer,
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
        const ScopedLockWaits waits (result.waits);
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
inline BlocksResult playAutomated (juce::AudioPluginInstance& plugin, int numBlocks)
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
inline int locksNotIn (const LockRecord& run, const LockRecord& baseline)
{
    const auto* begin = baseline.mutexes.data();
    const auto* end = begin + baseline.count;
    int added = 0;
    for (int i = 0; i < run.count; ++i)
        if (std::find (begin, end, run.mutexes[(size_t) i]) == end)
            ++added;
    return added;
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
    // realtimePriority: the audio thread asks for a real-time priority
    // (playAtRealtimePriority).
    explicit BlocksInBackground (juce::AudioPluginInstance& p, int size = blockSize, bool measureFromStart = true,
                                 int costsKept = 0, bool hold = false, bool realtimePriority = false)
        : plugin (p), samplesPerBlock (size), holding (hold), askForRealtime (realtimePriority),
          measuring (measureFromStart), costs (reserved (costsKept)),
          peaks (100000, 0.0f), audio ([this] { play(); }) {}
    ~BlocksInBackground() { stop(); }

    int blocksPlayed() const { return blocks.load(); }

    // Whether the audio thread got a real-time priority.
    bool atRealtimePriority() const { return realtime.load(); }

    // Counts from the next block the audio thread starts.
    void measureFromNextBlock() { measuring = true; }

    // The host's automation: the parameter moves to the value before the
    // next block, on the audio thread, and the plug-in takes it inside it.
    void automate (juce::AudioProcessorParameter& parameter, float value) { automate ({ { &parameter, value } }); }

    // Several parameters before the same block, one after the other. The
    // next call waits until the audio thread took these.
    void automate (std::initializer_list<std::pair<juce::AudioProcessorParameter*, float>> changes)
    {
        while (numAutomated.load() != 0)
            std::this_thread::yield();
        int count = 0;
        for (const auto& change : changes)
            if (count < (int) automated.size())
                automated[(size_t) count++] = change;
        numAutomated = count;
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
        realtime = askForRealtime && playAtRealtimePriority();
        juce::AudioBuffer<float> buffer (2, samplesPerBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        for (int block = 0; playing; ++block)
        {
            if (const int count = numAutomated.load(); count != 0)
            {
                for (int i = 0; i < count; ++i)
                    automated[(size_t) i].first->setValue (automated[(size_t) i].second);
                numAutomated = 0;
            }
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
    const bool holding, askForRealtime;
    BlocksResult result, unmeasured;
    std::atomic<bool> measuring;
    std::vector<BlockCost> costs;
    std::vector<float> peaks;
    std::array<std::pair<juce::AudioProcessorParameter*, float>, 8> automated {};
    std::atomic<int> numAutomated { 0 };
    std::atomic<bool> playing { true }, realtime { false };
    std::atomic<int> blocks { 0 };
    std::thread audio;
};

// The framework's hosting hands the plug-in its MIDI in a list of its own,
// which grows (with malloc, on the audio thread) at the first block that
// carries more events than any before: one block of note-offs, for keys that
// are not down, so nothing sounds, grows it past what any counted block
// carries, and what those blocks allocate is the plug-in's.
inline void growHostMidiList (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int note = 0; note < 16; ++note)
        midi.addEvent (juce::MidiMessage::noteOff (1, 100 + note), 0);
    buffer.clear();
    plugin.processBlock (buffer, midi);
}

// The host starts a helper program, as hosts do (and as the framework does to
// ask the desktop for its theme when the first editor opens), and waits for
// it: from then on every page of the process is shared with the child until
// it is written again, so the first write to each page takes a page fault.
inline void startHelperProgram()
{
    const auto child = fork();
    if (child == 0)
        _exit (0);
    if (child > 0)
        waitpid (child, nullptr, 0);
}

// Forks of this process, the loaded bundle's included: the C library runs
// the handler before every fork.
inline std::atomic<int> forks { 0 };

inline void countForks()
{
    static const bool registered = pthread_atfork ([] { ++forks; }, nullptr, nullptr) == 0;
    ASSERT_TRUE (registered);
}

} // namespace realtimehost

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

        plugin = HostedPlugin::create (hosttest::sampleRate, hosttest::blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (hosttest::sampleRate, hosttest::blockSize);
        realtimehost::growHostMidiList (*plugin);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The same, for tests that click through the display or read it back: ctest
// runs each of them alone, so no other program's window covers the editor or
// comes and goes on the display meanwhile.
class RealtimeHostOnDesktop : public RealtimeHost
{
};

