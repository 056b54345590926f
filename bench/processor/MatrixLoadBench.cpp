#include "processor/ManyRowsPreset.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <ctime>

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
    explicit ManyRowsLoad (int rows) : name ("Bench Rows " + juce::String (rows))
    {
        processor.prepareToPlay (48000.0, 512);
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
    juce::AudioBuffer<float> buffer { 2, 512 };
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

// The worst block the audio thread plays after a main preset is picked in the
// browser, against an ordinary block: a prepared processor at 48 kHz in
// blocks of 512 holds an eight-note chord; each iteration loads the preset on
// this thread (as the browser's message thread does, untimed) and then plays
// the next four blocks, the chord struck again in the first, timing each
// block's CPU on its own. The iteration's time is the slowest of the four,
// "worst_block_ms" the slowest over every iteration and "ordinary_block_ms"
// the slowest of the blocks played between the loads. Rows: the
// preset's matrix rows, half of them per voice (0 gives the single empty row a
// preset without connections loads). Budget of one block: 10.7 ms.
double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

void worstBlockAfterBrowserLoad (benchmark::State& state)
{
    ManyRowsLoad fixture ((int) state.range (0));
    if (! fixture.written)
        return state.SkipWithError ("the preset could not be written");

    juce::MidiBuffer chord;
    for (const int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    // The slowest of the next four blocks, the chord struck in the first.
    const auto slowestOfFourBlocks = [&fixture, &chord]
    {
        double slowest = 0.0;
        for (int block = 0; block < 4; ++block)
        {
            fixture.buffer.clear();
            const auto start = threadCpuMilliseconds();
            fixture.processor.processBlock (fixture.buffer, block == 0 ? chord : fixture.midi);
            slowest = std::max (slowest, threadCpuMilliseconds() - start);
        }
        return slowest;
    };

    slowestOfFourBlocks();
    double ordinary = 0.0, worst = 0.0;
    for (auto _ : state)
    {
        ordinary = std::max (ordinary, slowestOfFourBlocks());
        fixture.load();
        const double afterLoad = slowestOfFourBlocks();
        worst = std::max (worst, afterLoad);
        state.SetIterationTime (afterLoad / 1000.0);
    }
    state.counters["worst_block_ms"] = worst;
    state.counters["ordinary_block_ms"] = ordinary;
}
} // namespace

BENCHMARK (loadManyRows)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (rebuildBlockAfterLoad)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (worstBlockAfterBrowserLoad)->Arg (0)->Arg (300)->Arg (1000)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (20);
