#pragma once

// Holes in the level as a musician hears them: the output's envelope (the
// magnitude of its analytic signal, Hilbert) in means of 1 ms, against a
// steady level around an event. A hole is a run of means more than 6 dB
// under the level; one shorter than 3 ms is not heard as a dropout.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <vector>

namespace hilbert
{
// The magnitude of the channel's analytic signal (its Hilbert envelope),
// averaged over consecutive windows of 1 ms, in dB.
inline std::vector<double> millisecondsDb (const juce::AudioBuffer<float>& buffer, int channel, double rate)
{
    const int length = buffer.getNumSamples();
    int order = 1;
    while ((1 << order) < length)
        ++order;
    const int size = 1 << order;

    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> time ((size_t) size), spectrum ((size_t) size);
    for (int i = 0; i < length; ++i)
        time[(size_t) i] = buffer.getSample (channel, i);
    fft.perform (time.data(), spectrum.data(), false);

    // Positive frequencies doubled, negative ones gone.
    for (int k = 1; k < size / 2; ++k)
        spectrum[(size_t) k] *= 2.0f;
    for (int k = size / 2 + 1; k < size; ++k)
        spectrum[(size_t) k] = 0.0f;
    fft.perform (spectrum.data(), time.data(), true);

    const int window = (int) std::lround (0.001 * rate);
    std::vector<double> means;
    for (int from = 0; from + window <= length; from += window)
    {
        double sum = 0.0;
        for (int i = from; i < from + window; ++i)
            sum += std::abs (time[(size_t) i]);
        means.push_back (juce::Decibels::gainToDecibels (sum / window, -240.0));
    }
    return means;
}

// The level of the 1 ms means [from, to): that of their mean amplitude.
inline double steadyLevelDb (const std::vector<double>& envelopeDb, int from, int to)
{
    double sum = 0.0;
    for (int ms = from; ms < to; ++ms)
        sum += juce::Decibels::decibelsToGain (envelopeDb[(size_t) ms], -240.0);
    return juce::Decibels::gainToDecibels (sum / std::max (1, to - from), -240.0);
}

// The deepest 1 ms mean of [from, to) under the level, and the longest run
// of means more than 6 dB under it.
struct Hole
{
    double underDb = 0.0;
    int longestMs = 0;
};

inline Hole holeIn (const std::vector<double>& envelopeDb, int from, int to, double levelDb)
{
    Hole hole;
    int run = 0;
    for (int ms = from; ms < to; ++ms)
    {
        const double under = levelDb - envelopeDb[(size_t) ms];
        hole.underDb = std::max (hole.underDb, under);
        run = under > 6.0 ? run + 1 : 0;
        hole.longestMs = std::max (hole.longestMs, run);
    }
    return hole;
}

// holeIn against a level that follows the references where they are lower:
// a mean counts only where it also lies more than 6 dB under each
// reference's own mean at that moment. A chord's partials beat, and the
// copies that a chorus or a flutter add meet it in and out of phase, so its
// 1 ms means dip more than 6 dB under its level for up to 3 to 5 ms by
// themselves, with nothing changed; the references are the same sound with
// nothing changed (and, for an event that changes the sound, after it).
inline Hole holeUnder (const std::vector<double>& envelopeDb, std::initializer_list<const std::vector<double>*> references,
                       int from, int to, double levelDb)
{
    std::vector<double> lifted;
    for (int ms = from; ms < to; ++ms)
    {
        double reference = levelDb;
        for (const auto* other : references)
            reference = std::min (reference, (*other)[(size_t) ms]);
        lifted.push_back (envelopeDb[(size_t) ms] - (reference - levelDb));
    }
    return holeIn (lifted, 0, (int) lifted.size(), levelDb);
}

// The shortest run of means more than 6 dB under that is heard as a dropout.
constexpr int shortestHeardHoleMs = 3;
} // namespace hilbert
