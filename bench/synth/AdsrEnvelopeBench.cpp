#include "synth/AdsrEnvelope.h"
#include <benchmark/benchmark.h>

namespace
{
// One full note at 48 kHz: 0.5 s attack, 0.5 s decay to 0.6, 0.5 s held, 0.5 s
// release, on a curve that is read through its table (stages longer than 4096
// samples). Reported per rendered sample.
void envelopeThroughAFullNote (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int stageSamples = 24000;
    const auto interval = static_cast<int> (state.range (0));

    AdsrEnvelope envelope;
    envelope.setSampleRate (sampleRate);
    envelope.rebuildCurveTable (9);
    envelope.setLookupInterval (interval);
    envelope.setParameters (0.5f, 0.5f, 0.6f, 0.5f, 9);

    for (auto _ : state)
    {
        envelope.noteOn();
        for (int i = 0; i < 3 * stageSamples; ++i)
            benchmark::DoNotOptimize (envelope.getNextSample());

        envelope.noteOff();
        for (int i = 0; i < stageSamples; ++i)
            benchmark::DoNotOptimize (envelope.getNextSample());
    }

    const auto samples = static_cast<double> (state.iterations()) * 4.0 * stageSamples;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (envelopeThroughAFullNote)->Arg (AdsrEnvelope::defaultLookupInterval)->Arg (1)->ArgName ("lookupInterval");
