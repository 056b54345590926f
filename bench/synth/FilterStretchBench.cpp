#include "synth/FilterBank.h"

#include <benchmark/benchmark.h>
#include <array>
#include <random>

// Cost of a voice's stretch of 60 stereo samples through a filter bank
// (processStereoRun, as a voice runs it with its settings held), for the
// ladder and for the other models, with and without the dry blend and the
// output saturation: ns per stretch.

namespace
{
struct StretchCase
{
    int type;
    float mix, drive;
};

constexpr StretchCase stretchCases[] = {
    { 2, 1.0f, 0.0f },   // ladder low-pass, as the default patch has it
    { 2, 0.7f, 0.0f },   // with the dry input blended in
    { 2, 1.0f, 0.6f },   // part saturated
    { 6, 1.0f, 1.3f },   // ladder high-pass, wholly saturated
    { 7, 1.0f, 0.0f },   // Korg-35
    { 9, 1.0f, 0.0f },   // diode
    { 10, 1.0f, 0.0f },  // multi-mode
};

constexpr int stretchLength = 60;

// The same noise for every run, read round and round.
std::array<float, 4096> noiseInput()
{
    std::mt19937 engine (5);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::array<float, 4096> input;
    for (auto& s : input)
        s = distribution (engine);
    return input;
}

void filterBankStretch (benchmark::State& state)
{
    const auto& c = stretchCases[state.range (0)];
    state.SetLabel ("type " + std::to_string (c.type) + ", mix " + std::to_string (c.mix) + ", drive " + std::to_string (c.drive));

    FilterBank bank;
    bank.prepare (512, 48000.0);
    bank.setParameters (c.type, 0.0f, 2000.0f, 4.0f, c.mix, c.drive);

    const auto input = noiseInput();

    std::array<float, stretchLength> left, right;
    size_t at = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = input[(at + i) & (input.size() - 1)];
            right[i] = -left[i];
        }
        at += left.size();
        bank.processStereoRun (left.data(), right.data(), stretchLength);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
}

// Two voices' banks with the same settings over their stretches of 60, side
// by side (FilterBank::processStereoRuns, as two voices rendered together run
// them), in registers of four lanes where the processor has them (wide 1) or
// in two of two lanes (wide 0): ns for both, to set against twice
// filterBankStretch.
void filterBankStretchTwoVoices (benchmark::State& state)
{
    const auto& c = stretchCases[state.range (0)];
    const bool wide = state.range (1) != 0;
    state.SetLabel ("type " + std::to_string (c.type) + ", mix " + std::to_string (c.mix) + ", drive " + std::to_string (c.drive)
                    + (wide && ! LadderFilter::wideLanesAvailable() ? " (no AVX here)" : ""));
    LadderFilter::allowWideLanes (wide);

    FilterBank banks[2];
    for (auto& bank : banks)
    {
        bank.prepare (512, 48000.0);
        bank.setParameters (c.type, 0.0f, 2000.0f, 4.0f, c.mix, c.drive);
    }

    const auto input = noiseInput();

    std::array<std::array<float, stretchLength>, 4> samples;
    size_t at = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < stretchLength; ++i)
        {
            samples[0][i] = input[(at + i) & (input.size() - 1)];
            samples[1][i] = -samples[0][i];
            samples[2][i] = input[(at + 2048 + i) & (input.size() - 1)];
            samples[3][i] = 0.5f * samples[2][i];
        }
        at += stretchLength;
        FilterBank::processStereoRuns (banks[0], samples[0].data(), samples[1].data(), banks[1], samples[2].data(),
                                       samples[3].data(), stretchLength);
        benchmark::DoNotOptimize (samples.data());
    }
    LadderFilter::allowWideLanes (true);
}
} // namespace

BENCHMARK (filterBankStretch)->DenseRange (0, (int) std::size (stretchCases) - 1)->ArgName ("case");
BENCHMARK (filterBankStretchTwoVoices)->ArgsProduct ({ { 0, 1, 2, 3 }, { 0, 1 } })->ArgNames ({ "case", "wide" });
