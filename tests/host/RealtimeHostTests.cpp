// The audio thread with the editor open, as a DAW runs it: every parameter
// automated inside the blocks and knobs modulated by matrix rows, while the
// host's message thread draws the editor. Inside processBlock the plug-in may
// neither allocate nor take a lock the engine does not take on its own with
// the editor closed: an open editor adds nothing the audio thread waits for.
#include "HostTestSupport.h"
#include "../AllocationCounter.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <set>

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

// Parameters whose change rebuilds the voices: that allocates by design (on
// the audio thread, at a block's start, with or without an editor).
bool rebuildsVoices (const juce::String& id)
{
    return id == "NUMVOICES" || id == "LEGATO" || id == "SYNTHQUALITY";
}

struct BlocksResult
{
    long allocations = 0;
    LockRecord locks;
    juce::String fault;
};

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
            midi.clear();
            if (block % 20 == 0)
                for (const int note : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (block % 20 == 15)
                for (const int note : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);

            for (int i = 0; i < ourParameterCount; ++i)
            {
                const auto value = (float) (random() % 1000) / 999.0f;
                if (! rebuildsVoices (layout::layoutRows[i].id))
                    parameters[i]->setValue (value);
            }

            buffer.clear();
            {
                const ScopedAllocationCount allocations;
                const ScopedLockRecord locks (result.locks);
                plugin.processBlock (buffer, midi);
                result.allocations += allocations.count();
            }
            if (result.fault.isEmpty())
                result.fault = firstBadSample (buffer);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    return result;
}
} // namespace

TEST (RealtimeHost, WithTheEditorOpenTheAudioThreadNeitherAllocatesNorTakesALockOfTheEditors)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "no allocation count under the sanitizers";

    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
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

    const auto* begin = closed.locks.mutexes.data();
    const auto* end = begin + closed.locks.count;
    int added = 0;
    for (int i = 0; i < open.locks.count; ++i)
        if (std::find (begin, end, open.locks.mutexes[(size_t) i]) == end)
            ++added;
    EXPECT_EQ (added, 0) << "locks the audio thread took only because the editor was open";
}
