#include "processor/ManyRowsPreset.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK (loadManyRows)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (rebuildBlockAfterLoad)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime();
