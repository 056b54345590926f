#include "processor/ManyRowsPreset.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <thread>

// Loading a main preset whose matrix holds many rows (half of them per voice,
// written with their eight copies), on a prepared processor at 48 kHz in
// blocks of 512, as a click in the browser does: read, parse, apply the
// parameters and build every row. Then the block after it, in which the audio
// thread rebuilds the voices and makes every row again on them. Times are
// wall-clock milliseconds per load; a thousand rows should load in well under
// 50 ms.

namespace
{
// A prepared processor and its many-row preset, removed again afterwards.
struct ManyRowsLoad
{
    explicit ManyRowsLoad (int rows, int blockSize = 512)
        : name ("Bench Rows " + juce::String (rows)), buffer (2, blockSize)
    {
        processor.prepareToPlay (48000.0, blockSize);
        written = manyrows::writeManyRowsPreset (processor, name, rows);
    }

    ~ManyRowsLoad() { PresetFolder::presetFile (processor.mainPresetManager.getPresetFolder(), name, "qv").deleteFile(); }

    void load() { benchmark::DoNotOptimize (processor.mainPresetManager.loadPreset (name)); }

    void playBlock()
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    QuorvaneAudioProcessor processor;
    const juce::String name;
    bool written = false;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

void loadManyRows (benchmark::State& state)
{
    ManyRowsLoad fixture ((int) state.range (0));
    if (! fixture.written)
        return state.SkipWithError ("the preset could not be written");

    for (auto _ : state)
    {
        fixture.load();
        state.PauseTiming();
        fixture.playBlock();
        state.ResumeTiming();
    }
}

void rebuildBlockAfterLoad (benchmark::State& state)
{
    ManyRowsLoad fixture ((int) state.range (0));
    if (! fixture.written)
        return state.SkipWithError ("the preset could not be written");

    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.load();
        state.ResumeTiming();
        fixture.playBlock();
    }
}

// The worst block the audio thread plays while a main preset picked in the
// browser loads, against an ordinary block. A prepared processor at 48 kHz
// (blocks of 64 or 512) plays an eight-note chord as a host does in real
// time: this thread is the audio thread, each block due one block's time
// after the one before (a late block is followed at once). Each iteration
// starts the load on a second thread, as the browser's message thread does,
// plays every block until the load is done and four more (the chord struck
// again in the first block after the load), and times each block by the
// audio thread's own CPU clock and by the wall clock: the wall time holds
// whatever the block waited for, a lock the loading thread holds among it.
// The iteration's time is its slowest block by wall time; "worst_cpu_ms" and
// "worst_wall_ms" are the slowest over every iteration, "late_blocks" the
// blocks over their budget by wall time, "waiting_blocks" those in which the
// audio thread waited (gave up its core of its own accord: a lock another
// thread held; being preempted on a busy machine does not count), "blocks"
// those played during and after the loads, "ordinary_cpu_ms" and "ordinary_wall_ms" the slowest of
// the blocks played between the loads, "lock_held_ms" the longest a load held
// the matrix lock (wall clock). Rows: the preset's matrix rows, half
// of them per voice (0 gives the single empty row a preset without
// connections loads). Budget of one block: 1.33 ms at 64 samples, 10.7 ms at 512.
double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

// The calling thread's voluntary context switches so far: each is a wait
// (for a lock, say), which preemption by other work on a busy machine is not.
long voluntarySwitches()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

struct BlockTimes
{
    double cpu = 0.0, wall = 0.0;
    int blocks = 0, late = 0, waited = 0;

    void add (double cpuMs, double wallMs, double budgetMs, bool waitedInBlock)
    {
        cpu = std::max (cpu, cpuMs);
        wall = std::max (wall, wallMs);
        ++blocks;
        late += wallMs > budgetMs ? 1 : 0;
        waited += waitedInBlock ? 1 : 0;
    }
};

void worstBlockAfterBrowserLoad (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    ManyRowsLoad fixture ((int) state.range (1), blockSize);
    if (! fixture.written)
        return state.SkipWithError ("the preset could not be written");

    juce::MidiBuffer chord;
    for (const int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    using Clock = std::chrono::steady_clock;
    const auto blockDuration = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / 48000.0));
    const double budgetMs = blockSize / 48.0;
    auto due = Clock::now();

    // One block in real time: waits until it is due, then plays and times it.
    const auto playBlock = [&] (juce::MidiBuffer& midi, BlockTimes& times)
    {
        std::this_thread::sleep_until (due);
        fixture.buffer.clear();
        const auto wallStart = Clock::now();
        const auto cpuStart = threadCpuMilliseconds();
        const auto switchesBefore = voluntarySwitches();
        fixture.processor.processBlock (fixture.buffer, midi);
        const bool waited = voluntarySwitches() != switchesBefore;
        const double cpu = threadCpuMilliseconds() - cpuStart;
        const auto end = Clock::now();
        times.add (cpu, std::chrono::duration<double, std::milli> (end - wallStart).count(), budgetMs, waited);
        due = std::max (due + blockDuration, end);
    };

    // How long each load holds the matrix lock: from the hook it runs first
    // under the lock to the end of the one it runs last.
    double lockHeld = 0.0;
    Clock::time_point lockTaken;
    auto& manager = fixture.processor.mainPresetManager;
    manager.beforeLoadHook = [&lockTaken, before = manager.beforeLoadHook]
    {
        lockTaken = Clock::now();
        before();
    };
    manager.afterLoadHook = [&lockHeld, &lockTaken, after = manager.afterLoadHook]
    {
        after();
        lockHeld = std::max (lockHeld, std::chrono::duration<double, std::milli> (Clock::now() - lockTaken).count());
    };

    BlockTimes ordinary, afterLoads;
    for (int block = 0; block < 16; ++block)
        playBlock (block == 0 ? chord : fixture.midi, ordinary);
    ordinary = {};

    for (auto _ : state)
    {
        for (int block = 0; block < 8; ++block)
            playBlock (block == 0 ? chord : fixture.midi, ordinary);

        BlockTimes iteration;
        std::atomic<bool> loaded { false };
        std::thread loader ([&fixture, &loaded]
        {
            fixture.load();
            loaded = true;
        });
        while (! loaded)
            playBlock (fixture.midi, iteration);
        for (int block = 0; block < 4; ++block)
            playBlock (block == 0 ? chord : fixture.midi, iteration);
        loader.join();

        state.SetIterationTime (iteration.wall / 1000.0);
        afterLoads.cpu = std::max (afterLoads.cpu, iteration.cpu);
        afterLoads.wall = std::max (afterLoads.wall, iteration.wall);
        afterLoads.blocks += iteration.blocks;
        afterLoads.late += iteration.late;
        afterLoads.waited += iteration.waited;
    }
    state.counters["worst_cpu_ms"] = afterLoads.cpu;
    state.counters["worst_wall_ms"] = afterLoads.wall;
    state.counters["late_blocks"] = afterLoads.late;
    state.counters["waiting_blocks"] = afterLoads.waited;
    state.counters["blocks"] = afterLoads.blocks;
    state.counters["lock_held_ms"] = lockHeld;
    state.counters["ordinary_cpu_ms"] = ordinary.cpu;
    state.counters["ordinary_wall_ms"] = ordinary.wall;
}
} // namespace

BENCHMARK (loadManyRows)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (rebuildBlockAfterLoad)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (worstBlockAfterBrowserLoad)
    ->ArgNames ({ "block", "rows" })
    ->ArgsProduct ({ { 64, 512 }, { 0, 100, 1000 } })
    ->Unit (benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations (20);
