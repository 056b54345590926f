#include "synth/FilterBank.h"
#include "synth/LfoManager.h"

#include <benchmark/benchmark.h>
#include <array>
#include <random>

// Stages of a voice's stretch, each by the plain path and by the one the
// voice takes: an LFO's stretch worked out value by value (render) against
// advance, which works out only the values that can move its smoother; and a
// voice's two filters in series run one after the other against the two run
// side by side. Stretches of 60 samples at 48 kHz, as the voice renders
// them at the default quality. Items are samples.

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
        for (int rate : { 3, 50 })
            for (int advance : { 0, 1 })
                b->Args ({ shape, advance, rate });
}

// Two ladder filters (the voice's default types) with the state of a note
// in progress, over stretches of noise.
void filtersInSeries (benchmark::State& state)
{
    const bool together = state.range (0) != 0;
    FilterBank first, second;
    first.prepare (512, sampleRate);
    second.prepare (512, sampleRate);
    first.setParameters (1, 0.0f, 800.0f, 2.0f, 1.0f, 0.0f);
    second.setParameters (1, 0.0f, 6000.0f, 1.0f, 1.0f, 0.0f);

    std::mt19937 engine (3);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::array<float, stretch> input, left, right;
    for (auto& x : input)
        x = distribution (engine);

    for (auto _ : state)
    {
        left = input;
        right = input;
        if (together)
        {
            FilterBank::processSeriesRun (first, second, left.data(), right.data(), stretch);
        }
        else
        {
            first.processStereoRun (left.data(), right.data(), stretch);
            second.processStereoRun (left.data(), right.data(), stretch);
        }
        benchmark::DoNotOptimize (left.back());
        benchmark::DoNotOptimize (right.back());
    }
    state.SetItemsProcessed (state.iterations() * stretch);
}
} // namespace

BENCHMARK (lfoStretch)->Apply (lfoCases);
BENCHMARK (filtersInSeries)->ArgName ("together")->Arg (0)->Arg (1);
