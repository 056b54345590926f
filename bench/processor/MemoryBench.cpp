#include "processor/QuorvaneAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

// The memory one instance of the plug-in adds to a host: the heap in use
// (the allocator's small blocks and its mapped large ones) before creating a
// processor, and again once it is created and prepared for blocks of 512 at
// 48, 96 and 192 kHz, while it lives. "heap_MiB" is the difference. Its
// growth with the rate is what the rate-bound lines (the effects' delay
// lines, the reverb's rings) need; everything else is the same at any rate.
// One iteration each: the figure is a size, not a time.

namespace
{
double heapInUseBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

void memoryOfOneInstance (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    double added = 0.0;

    for (auto _ : state)
    {
        const auto before = heapInUseBytes();
        {
            QuorvaneAudioProcessor processor;
            processor.prepareToPlay (rate, 512);
            added = heapInUseBytes() - before;
            benchmark::DoNotOptimize (processor.getTotalNumOutputChannels());
        }
    }

    state.counters["heap_MiB"] = added / (1024.0 * 1024.0);
}
} // namespace

BENCHMARK (memoryOfOneInstance)->Arg (48000)->Arg (96000)->Arg (192000)->ArgName ("rate")->Iterations (1)
    ->Unit (benchmark::kMillisecond);
