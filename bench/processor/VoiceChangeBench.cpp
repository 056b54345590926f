#include "processor/ManyRowsPreset.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

// The blocks a DAW plays in real time while the voices change under a chord:
// a prepared processor at 48 kHz holds eight notes (struck again every 0.1 s)
// on an audio thread of its own, each block started on its real-time
// deadline, while the bench's thread runs the message loop as a host's
// message thread does. Six changes, 0.6 s apart, one per iteration:
// - Arg 0, the voice count by automation (8 and 5 in turn, written on the
//   audio thread before a block, where a host's automation lands);
// - Arg 1, legato by its knob (on and off in turn, on the message thread);
// - Arg 2, a state with another voice count (8 and 5 in turn) restored by
//   the host on its message thread.
// Every block's CPU (the audio thread's own clock) and wall time is kept. In
// the 0.4 s after each change: "worst_cpu_ms", "worst_wall_ms", and the
// blocks over the budget by either ("late_cpu", "late_wall", summed over
// the six changes); "ordinary_cpu_ms" and "ordinary_wall_ms" are the worst
// blocks of the 0.2 s before each change. How soon the change is heard:
// from the change to the start of the block that plays the new voices,
// "heard_ms" the slowest of the six and "heard_mean_ms" their mean (0.4 s
// when a change was not heard in that time). Ranges: rows of the matrix
// (half of them per voice, as in MatrixLoadBench), block size, the change,
// and whether an editor is open (its clock, at 60 Hz on the message thread,
// takes the processor's requests and reads the modulation display under the
// matrix lock, as the editor's does).

namespace
{
constexpr double sampleRate = 48000.0;

double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

void setPlain (juce::AudioProcessorValueTreeState& state, const char* id, float plain)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void runMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

struct BlockTime
{
    double cpu = 0.0, wall = 0.0;
    std::chrono::steady_clock::time_point start;
    unsigned voiceSet = 0;
};

// Blocks on their real-time deadlines from construction until destruction.
class PacedBlocks
{
public:
    PacedBlocks (QuorvaneAudioProcessor& p, int size) : processor (p), blockSize (size)
    {
        times.resize (1 << 20);
        audio = std::thread ([this] { play(); });
    }

    ~PacedBlocks()
    {
        playing = false;
        audio.join();
    }

    int count() const { return played.load (std::memory_order_acquire); }

    // The worst CPU and wall time, and the blocks over budget by each, of [from, to).
    struct Worst
    {
        double cpu = 0.0, wall = 0.0;
        int lateCpu = 0, lateWall = 0;
    };
    Worst worstOf (int from, int to) const
    {
        const double budget = 1000.0 * blockSize / sampleRate;
        Worst worst;
        for (int i = from; i < to; ++i)
        {
            worst.cpu = std::max (worst.cpu, times[(size_t) i].cpu);
            worst.wall = std::max (worst.wall, times[(size_t) i].wall);
            worst.lateCpu += times[(size_t) i].cpu > budget ? 1 : 0;
            worst.lateWall += times[(size_t) i].wall > budget ? 1 : 0;
        }
        return worst;
    }

    // The start of the first block at or after from that plays another voice
    // set than the block before from, in ms after the given moment; -1 if none.
    double heardAfter (int from, int to, std::chrono::steady_clock::time_point moment) const
    {
        for (int i = from; i < to; ++i)
            if (times[(size_t) i].voiceSet != times[(size_t) std::max (0, from - 1)].voiceSet)
                return std::chrono::duration<double, std::milli> (times[(size_t) i].start - moment).count();
        return -1.0;
    }

    // The host's automation: written on the audio thread before the next block.
    std::atomic<float> pendingVoiceCount { std::numeric_limits<float>::quiet_NaN() };

private:
    void play()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi, chord;
        midi.ensureSize (1024);
        for (const int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        {
            chord.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 1);
        }

        const int strikeEvery = std::max (1, (int) (0.1 * sampleRate) / blockSize);
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto deadline = std::chrono::steady_clock::now();
        for (int block = 0; playing && block < (int) times.size(); ++block)
        {
            std::this_thread::sleep_until (deadline);
            deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);

            const auto wallStart = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMilliseconds();
            if (const float voices = pendingVoiceCount.exchange (std::numeric_limits<float>::quiet_NaN()); ! std::isnan (voices))
                setPlain (processor.parameters, "NUMVOICES", voices);
            buffer.clear();
            processor.processBlock (buffer, block % strikeEvery == 0 ? chord : midi);
            times[(size_t) block] = { threadCpuMilliseconds() - cpuStart,
                                      std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wallStart).count(),
                                      wallStart, processor.synth.getVoiceSetNumber() };
            played.store (block + 1, std::memory_order_release);

            // A late block moves the deadline on, as a host's next callback comes.
            deadline = std::max (deadline, std::chrono::steady_clock::now());
        }
    }

    QuorvaneAudioProcessor& processor;
    const int blockSize;
    std::vector<BlockTime> times;
    std::atomic<bool> playing { true };
    std::atomic<int> played { 0 };
    std::thread audio;
};

// Prepared for blocks of the given size, with the rows loaded as a preset
// (the preset file is gone again afterwards).
bool prepareWithRows (QuorvaneAudioProcessor& processor, int size, int rows)
{
    processor.prepareToPlay (sampleRate, size);
    const juce::String name ("Voice Change Rows " + juce::String (rows));
    if (! manyrows::writeManyRowsPreset (processor, name, rows))
        return false;
    processor.mainPresetManager.loadPreset (name);
    PresetFolder::presetFile (processor.mainPresetManager.getPresetFolder(), name, "qv").deleteFile();
    return true;
}

juce::MemoryBlock stateWithVoices (QuorvaneAudioProcessor& processor, float voices)
{
    setPlain (processor.parameters, "NUMVOICES", voices);
    // Whatever the change leaves for the message thread or the next block.
    runMessages (300);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    runMessages (300);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// An open editor's clock, as far as the processor sees it.
struct EditorClock : juce::Timer
{
    explicit EditorClock (QuorvaneAudioProcessor& p) : processor (p) { startTimerHz (60); }
    ~EditorClock() override { stopTimer(); }
    void timerCallback() override
    {
        processor.messageThreadRequests.runPending();
        processor.refreshModulationDisplay();
    }
    QuorvaneAudioProcessor& processor;
};

void worstBlockAroundVoiceChange (benchmark::State& state)
{
    const int rows = (int) state.range (0), size = (int) state.range (1), change = (int) state.range (2);

    QuorvaneAudioProcessor processor;
    if (! prepareWithRows (processor, size, rows))
        return state.SkipWithError ("the preset could not be written");

    const auto fiveVoices = stateWithVoices (processor, 5.0f);
    const auto eightVoices = stateWithVoices (processor, 8.0f);

    std::unique_ptr<EditorClock> editor;
    if (state.range (3) != 0)
        editor = std::make_unique<EditorClock> (processor);

    PacedBlocks blocks (processor, size);
    runMessages (300);

    PacedBlocks::Worst afterChanges, ordinary;
    double heardWorst = 0.0, heardSum = 0.0;
    int turn = 0;
    for (auto _ : state)
    {
        const int before = blocks.count();
        runMessages (200);
        const int changedAt = blocks.count();
        const auto changedWhen = std::chrono::steady_clock::now();

        const bool second = turn++ % 2 == 0;
        if (change == 0)
            blocks.pendingVoiceCount = second ? 5.0f : 8.0f;
        else if (change == 1)
            setPlain (processor.parameters, "LEGATO", second ? 1.0f : 0.0f);
        else
        {
            const auto& restored = second ? fiveVoices : eightVoices;
            processor.setStateInformation (restored.getData(), (int) restored.getSize());
        }
        runMessages (400);

        const auto quiet = blocks.worstOf (before, changedAt);
        const auto changed = blocks.worstOf (changedAt, blocks.count());
        auto heard = blocks.heardAfter (changedAt, blocks.count(), changedWhen);
        if (heard < 0.0)
            heard = 400.0;
        heardWorst = std::max (heardWorst, heard);
        heardSum += heard;
        ordinary = { std::max (ordinary.cpu, quiet.cpu), std::max (ordinary.wall, quiet.wall),
                     ordinary.lateCpu + quiet.lateCpu, ordinary.lateWall + quiet.lateWall };
        afterChanges = { std::max (afterChanges.cpu, changed.cpu), std::max (afterChanges.wall, changed.wall),
                         afterChanges.lateCpu + changed.lateCpu, afterChanges.lateWall + changed.lateWall };
        state.SetIterationTime (changed.cpu / 1000.0);
    }

    state.counters["worst_cpu_ms"] = afterChanges.cpu;
    state.counters["worst_wall_ms"] = afterChanges.wall;
    state.counters["late_cpu"] = afterChanges.lateCpu;
    state.counters["late_wall"] = afterChanges.lateWall;
    state.counters["ordinary_cpu_ms"] = ordinary.cpu;
    state.counters["ordinary_wall_ms"] = ordinary.wall;
    state.counters["ordinary_late_wall"] = ordinary.lateWall;
    state.counters["heard_ms"] = heardWorst;
    state.counters["heard_mean_ms"] = heardSum / (double) std::max<juce::int64> (1, (juce::int64) state.iterations());
}
// The block that takes the new voices in, alone on this thread: a prepared
// processor at 48 kHz holds an eight-note chord (struck again in every
// timed block); each iteration changes the voice count (8 and 5 in turn),
// lets the message thread's work run untimed, as the host's message thread
// does between blocks, and times by this thread's CPU clock the next block
// (where the voices are taken in) and, for comparison, the block after it.
// "take_block_ms" is the mean take block, "worst_take_block_ms" the slowest,
// "next_block_ms" the mean of the blocks after. Ranges: rows, block size.
void takeBlockAfterVoiceChange (benchmark::State& state)
{
    const int rows = (int) state.range (0), size = (int) state.range (1);
    QuorvaneAudioProcessor processor;
    if (! prepareWithRows (processor, size, rows))
        return state.SkipWithError ("the preset could not be written");

    juce::AudioBuffer<float> buffer (2, size);
    juce::MidiBuffer chord;
    for (const int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
    {
        chord.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 1);
    }
    const auto timedBlock = [&]
    {
        buffer.clear();
        const double start = threadCpuMilliseconds();
        processor.processBlock (buffer, chord);
        return threadCpuMilliseconds() - start;
    };
    for (int block = 0; block < 20; ++block)
        timedBlock();

    double takes = 0.0, worst = 0.0, next = 0.0;
    int turn = 0;
    for (auto _ : state)
    {
        setPlain (processor.parameters, "NUMVOICES", turn++ % 2 == 0 ? 5.0f : 8.0f);
        processor.messageThreadRequests.runPending();
        if (! processor.voicesNeedPreparing())
            return state.SkipWithError ("no voices were built");
        const double take = timedBlock();
        next += timedBlock();
        takes += take;
        worst = std::max (worst, take);
        state.SetIterationTime (take / 1000.0);
        for (int block = 0; block < 8; ++block)
            timedBlock();
        processor.messageThreadRequests.runPending();
    }
    const auto iterations = (double) state.iterations();
    state.counters["take_block_ms"] = takes / iterations;
    state.counters["worst_take_block_ms"] = worst;
    state.counters["next_block_ms"] = next / iterations;
}
} // namespace

BENCHMARK (takeBlockAfterVoiceChange)
    ->ArgsProduct ({ { 0, 100, 1000 }, { 64, 512 } })
    ->ArgNames ({ "rows", "block" })
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (40);

BENCHMARK (worstBlockAroundVoiceChange)
    ->ArgsProduct ({ { 0, 100, 1000 }, { 64, 512 }, { 0, 1, 2 }, { 0, 1 } })
    ->ArgNames ({ "rows", "block", "change", "editor" })
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (6);
