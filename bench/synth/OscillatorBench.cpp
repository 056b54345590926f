// Cost per sample of the voice oscillator (per waveform), of a voice's seven
// oscillators together (per waveform), the modulation oscillator (per shape)
// and the LFO (per shape), at 48 kHz. A voice runs seven
// oscillators and three LFOs per sample, eight voices at once.
#include "synth/LfoManager.h"
#include "synth/ModulationOscillator.h"
#include "synth/OscManager.h"

#include <benchmark/benchmark.h>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 4096;

void reportPerSample (benchmark::State& state)
{
    const auto samples = static_cast<double> (state.iterations()) * blockSize;
    state.SetItemsProcessed (static_cast<int64_t> (samples));
    state.counters["per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void voiceOscillator (benchmark::State& state)
{
    OscManager osc;
    osc.setWaveType (static_cast<int> (state.range (0)));
    osc.prepareToPlay (sampleRate);
    osc.setFrequency (261.63);
    osc.setShapeAmount (0.35);

    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
            benchmark::DoNotOptimize (osc.getNextSample());

    reportPerSample (state);
}

// A voice's seven oscillators on one waveform, a few cents apart from random
// start phases (the default sound is seven saws), rendered together in
// stretches of 64 samples as the voice renders them; per sample of all seven.
void voiceOscillatorSet (benchmark::State& state)
{
    constexpr int count = 7, stretch = 64;
    std::array<OscManager, count> oscillators;
    std::array<OscManager*, count> pointers {};
    std::array<std::array<float, stretch>, count> waves {};
    std::array<float*, count> outs {};
    std::srand (3);
    for (size_t k = 0; k < count; ++k)
    {
        auto& osc = oscillators[k];
        osc.setWaveType (static_cast<int> (state.range (0)));
        osc.prepareToPlay (sampleRate);
        osc.setFrequency (261.63 * std::exp2 (((double) k * 3.0 - 9.0) / 1200.0));
        osc.setShapeAmount (0.35);
        osc.resetPhase();
        pointers[k] = &osc;
        outs[k] = waves[k].data();
    }

    for (auto _ : state)
    {
        for (int done = 0; done < blockSize; done += stretch)
        {
            OscManager::renderAll (pointers.data(), outs.data(), count, stretch);
            benchmark::ClobberMemory();
        }
    }

    reportPerSample (state);
}

void modulationOscillator (benchmark::State& state)
{
    ModulationOscillator osc;
    osc.setShape (static_cast<int> (state.range (0)));
    osc.setSampleRate (sampleRate);

    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
            benchmark::DoNotOptimize (osc.getNextValue (3.7, 0.25));

    reportPerSample (state);
}

// With the output ramp of the default synthesis quality (250 samples).
void lfo (benchmark::State& state)
{
    LfoManager lfoManager;
    lfoManager.prepareToPlay (sampleRate, 512, 2);
    lfoManager.setWaveform (static_cast<int> (state.range (0)));
    lfoManager.setFrequency (3.7f);
    lfoManager.setControlDivisor (250);

    for (auto _ : state)
        for (int i = 0; i < blockSize; ++i)
            benchmark::DoNotOptimize (lfoManager.getNextValue());

    reportPerSample (state);
}
} // namespace

BENCHMARK (voiceOscillator)->DenseRange (OscManager::off, OscManager::noise)->ArgName ("waveType");
BENCHMARK (voiceOscillatorSet)->DenseRange (OscManager::off, OscManager::noise)->ArgName ("waveType");
BENCHMARK (modulationOscillator)->DenseRange (0, ModulationOscillator::numShapes - 1)->ArgName ("shape");
BENCHMARK (lfo)->DenseRange (LfoManager::off, LfoManager::lastTable)->ArgName ("waveType");
