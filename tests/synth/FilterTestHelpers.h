#pragma once

#include "synth/Filter.h"

#include <cmath>
#include <random>
#include <vector>

// Small tools the filter tests share: set a model up the way its bank would,
// and measure what a listener would hear from it.
namespace filter_test
{
constexpr double pi = 3.14159265358979323846;

template <typename FilterType>
void configure (FilterType& filter, double sampleRate, double cutoff, double resonance, float drive = 0.0f)
{
    filter.setSampleRate (sampleRate);
    filter.setCutoff (cutoff);
    filter.setResonance (resonance);
    filter.setDrive (drive);
    filter.updateCutoff();
}

// Level a held input of 1.0 settles at.
inline double settledDcLevel (Filter& filter, int numSamples = 48000)
{
    double y = 0.0;
    for (int i = 0; i < numSamples; ++i)
        y = filter.processSample (1.0);
    return y;
}

// Steady-state gain in dB for a sine at an integer frequency: one second to
// settle, then one second (a whole number of periods) correlated with the input.
inline double gainInDecibels (Filter& filter, double frequency, int sampleRate)
{
    double sumCos = 0.0, sumSin = 0.0;
    for (int i = 0; i < 2 * sampleRate; ++i)
    {
        const double phase = 2.0 * pi * frequency * (double) (i % sampleRate) / sampleRate;
        const double y = filter.processSample (std::sin (phase));
        if (i >= sampleRate)
        {
            sumCos += y * std::cos (phase);
            sumSin += y * std::sin (phase);
        }
    }
    return 20.0 * std::log10 (2.0 * std::hypot (sumCos, sumSin) / sampleRate);
}

inline std::vector<double> noise (int numSamples, double amplitude, unsigned seed = 1)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<double> distribution (-amplitude, amplitude);
    std::vector<double> samples ((size_t) numSamples);
    for (auto& s : samples)
        s = (double) (float) distribution (engine);   // voice sums are single precision
    return samples;
}

inline std::vector<double> render (Filter& filter, const std::vector<double>& input)
{
    std::vector<double> output;
    output.reserve (input.size());
    for (double x : input)
        output.push_back (filter.processSample (x));
    return output;
}
} // namespace filter_test
