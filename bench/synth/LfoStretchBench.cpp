#include "synth/LfoManager.h"

#include <benchmark/benchmark.h>
#include <array>

// An LFO's stretch by the plain path and by the one the voice takes: worked
// out value by value (render) against advance, which works out only the
// values that can move its smoother. Stretches of 60 samples at 48 kHz, as
// the voice renders them at the default quality. Items are samples.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int stretch = 60;

// Shapes: sine, saw, triangle, square, a table, sample and hold (which
// renders every value either way).
void lfoStretch (benchmark::State& state)
{
    const int shape = (int) state.range (0);
    const bool advance = state.range (1) != 0;
    const float rate = (float) state.range (2) / 10.0f;

    LfoManager lfo;
    lfo.setRandomSeed (5);
    lfo.prepareToPlay (sampleRate, 512, 2);
    lfo.setWaveform (shape);
    lfo.setFrequency (rate);
    lfo.setControlDivisor (60);

    std::array<float, stretch> values;
    for (auto _ : state)
    {
        if (advance)
        {
            benchmark::DoNotOptimize (lfo.advance (stretch));
        }
        else
        {
            lfo.render (values.data(), stretch);
            benchmark::DoNotOptimize (values.back());
        }
    }
    state.SetItemsProcessed (state.iterations() * stretch);
}

void lfoCases (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "shape", "advance", "rateTenthsHz" });
    for (int shape : { (int) LfoManager::sine, (int) LfoManager::saw, (int) LfoManager::triangle, (int) LfoManager::square,
                       (int) LfoManager::firstTable + 2, (int) LfoManager::sampleAndHold })
        for (int rate : { 3, 10, 20, 50 })
            for (int advance : { 0, 1 })
                b->Args ({ shape, advance, rate });
}
} // namespace

BENCHMARK (lfoStretch)->Apply (lfoCases);
