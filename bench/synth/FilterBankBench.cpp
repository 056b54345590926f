#include "synth/FilterBank.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

// Cost of one stereo sample (a left and a right FilterBank::processSample, as a
// voice runs them) for each filter model, with settings held and with the
// cutoff moving every sample (a filter envelope in motion: setParameters first).

namespace
{
const std::vector<double>& benchInput()
{
    static const std::vector<double> input = [] {
        std::mt19937 engine (3);
        std::uniform_real_distribution<double> distribution (-1.0, 1.0);
        std::vector<double> samples (4096);
        for (auto& s : samples)
            s = distribution (engine);
        return samples;
    }();
    return input;
}

void processStereo (benchmark::State& state, bool moveCutoff)
{
    const int type = (int) state.range (0);
    const auto& input = benchInput();

    FilterBank bank;
    bank.prepare (512, 48000.0);
    bank.setParameters (type, 0.0f, 2000.0f, 4.0f, 0.8f, 0.3f);

    size_t i = 0;
    float envelope = 0.0f;
    for (auto _ : state)
    {
        if (moveCutoff)
        {
            envelope = envelope > 1.0f ? 0.0f : envelope + 1.0e-4f;
            bank.setParameters (type, envelope, 2000.0f, 4.0f, 0.8f, 0.3f);
        }

        const double x = input[i];
        i = (i + 1) & (input.size() - 1);
        benchmark::DoNotOptimize (bank.processSample (0, x));
        benchmark::DoNotOptimize (bank.processSample (1, -x));
    }
    state.SetItemsProcessed (state.iterations());
}

void filterBankStereoSample (benchmark::State& state) { processStereo (state, false); }
void filterBankStereoSampleMovingCutoff (benchmark::State& state) { processStereo (state, true); }

// One type per model and setting: ladder low-pass / high-pass, Korg-35 low- /
// high-pass, diode, multi-mode.
void modelTypes (benchmark::internal::Benchmark* b)
{
    for (int type : { 2, 6, 7, 8, 9, 10 })
        b->Arg (type);
}
} // namespace

BENCHMARK (filterBankStereoSample)->Apply (modelTypes);
BENCHMARK (filterBankStereoSampleMovingCutoff)->Apply (modelTypes);
