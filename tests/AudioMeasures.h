#pragma once

// Measurements of rendered audio that the unit tests and the host tests share:
// pitch from the spectrum or from zero crossings, the level of one frequency,
// the energy of a band, how fast a pitch swings, a level envelope, how far
// two renders differ, and what the sound holds of a mean (DC).

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace audiomeasure
{
inline double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline double noteFrequency (double note)
{
    return 440.0 * std::exp2 ((note - 69.0) / 12.0);
}

// The strongest spectral peak above minHz, from a Hann-windowed FFT over the
// largest power of two of samples available, refined by a parabola through the
// log magnitudes of the peak bin and its neighbours (accurate to a few
// hundredths of a bin for a steady tone).
inline double dominantFrequency (const float* samples, int numSamples, double sampleRate, double minHz = 20.0)
{
    int order = 0;
    while ((2 << order) <= numSamples)
        ++order;
    const int size = 1 << order;

    std::vector<float> data ((size_t) size * 2, 0.0f);
    for (int n = 0; n < size; ++n)
        data[(size_t) n] = samples[n] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (size - 1)));

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());

    const int first = std::max (1, (int) (minHz * size / sampleRate));
    int best = first;
    for (int k = first; k < size / 2 - 1; ++k)
        if (data[(size_t) k] > data[(size_t) best])
            best = k;

    const double a = std::log (data[(size_t) best - 1] + 1.0e-30);
    const double b = std::log (data[(size_t) best] + 1.0e-30);
    const double c = std::log (data[(size_t) best + 1] + 1.0e-30);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + offset) * sampleRate / size;
}

// Amplitude of the component at one frequency, from a Hann-windowed DFT (a
// steady sine of amplitude A gives about A).
inline double toneLevel (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double sampleRate, double hz)
{
    const float* x = buffer.getReadPointer (channel, start);
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (length - 1));
        const double angle = 2.0 * juce::MathConstants<double>::pi * hz * n / sampleRate;
        re += w * x[n] * std::cos (angle);
        im -= w * x[n] * std::sin (angle);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// Energy of [start, start + length) of a channel between two frequencies,
// from the spectrum of the whole stretch, zero-padded. For a sound that
// starts and ends inside the stretch (a burst, a note, its echo), which
// needs no window.
inline double energyBetween (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double sampleRate,
                             double lowHz, double highHz)
{
    int order = 0;
    while ((1 << order) < length)
        ++order;
    const int size = 1 << order;

    std::vector<float> data ((size_t) size * 2, 0.0f);
    std::copy_n (buffer.getReadPointer (channel, start), length, data.begin());
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

    double sum = 0.0;
    for (int k = 1; k <= size / 2; ++k)
        if (const double hz = k * sampleRate / size; hz >= lowHz && hz < highHz)
            sum += (double) data[(size_t) k] * data[(size_t) k];
    return sum;
}

inline double dominantFrequency (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double sampleRate)
{
    return dominantFrequency (buffer.getReadPointer (channel, start), length, sampleRate);
}

inline double decibels (double level)
{
    return 20.0 * std::log10 (std::max (level, 1.0e-12));
}

// The largest difference between two renders' samples in [start, start + length)
// of either channel: 0 when they are the same sound, sample for sample.
inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = start; i < start + length; ++i)
            largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    return largest;
}

// The pitch of a steady tone as it moves: one (time, frequency) per cycle,
// from the upward zero crossings of [start, start + length), each placed
// between its two samples; times in seconds from the buffer's start.
struct PitchPoint
{
    double seconds, hz;
};

inline std::vector<PitchPoint> pitchTrack (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                                           double sampleRate)
{
    const float* x = buffer.getReadPointer (channel);
    std::vector<PitchPoint> track;
    double previousCrossing = -1.0;
    for (int n = std::max (1, start); n < start + length; ++n)
    {
        if (! (x[n - 1] < 0.0f && x[n] >= 0.0f))
            continue;
        const double crossing = (n - 1 + x[n - 1] / (x[n - 1] - x[n])) / sampleRate;
        if (previousCrossing >= 0.0)
            track.push_back ({ 0.5 * (previousCrossing + crossing), 1.0 / (crossing - previousCrossing) });
        previousCrossing = crossing;
    }
    return track;
}

// How often a pitch track swings around its own running mean (taken over
// meanSeconds, about one swing), in cycles per second.
inline double modulationRate (const std::vector<PitchPoint>& track, double meanSeconds)
{
    std::vector<double> crossings;
    size_t from = 0, to = 0;
    double sum = 0.0, previous = 0.0;
    for (size_t k = 0; k < track.size(); ++k)
    {
        for (; to < track.size() && track[to].seconds < track[k].seconds + 0.5 * meanSeconds; ++to)
            sum += track[to].hz;
        for (; track[from].seconds < track[k].seconds - 0.5 * meanSeconds; ++from)
            sum -= track[from].hz;
        const double deviation = track[k].hz - sum / (double) (to - from);
        if (k > 0 && previous < 0.0 && deviation >= 0.0)
            crossings.push_back (track[k].seconds);
        previous = deviation;
    }
    return crossings.size() < 2 ? 0.0 : (double) (crossings.size() - 1) / (crossings.back() - crossings.front());
}

// RMS of the channel in consecutive windows of windowSeconds from start on.
inline std::vector<double> levelEnvelope (const juce::AudioBuffer<float>& buffer, int channel, int start,
                                          double sampleRate, double windowSeconds)
{
    const int window = std::max (1, (int) std::lround (windowSeconds * sampleRate));
    std::vector<double> levels;
    for (int n = start; n + window <= buffer.getNumSamples(); n += window)
        levels.push_back ((double) buffer.getRMSLevel (channel, n, window));
    return levels;
}

// The largest mean of either channel over windowSeconds, the windows 10 %
// apart within [start, start + length), each sample weighed by a Hann
// window: what lies under a few hertz (a DC and its drift) counts in full,
// the audible partials next to nothing. (A plain 100 ms mean keeps up to
// 2 % of a 130 Hz partial, its window's part of a cycle.)
inline double largestMean (const juce::AudioBuffer<float>& buffer, int start, int length, double sampleRate,
                           double windowSeconds = 0.1)
{
    const int window = std::max (2, (int) std::lround (windowSeconds * sampleRate));
    const int end = std::min (buffer.getNumSamples(), start + length);
    std::vector<double> weights ((size_t) window);
    double sumOfWeights = 0.0;
    for (int i = 0; i < window; ++i)
        sumOfWeights += weights[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (i + 0.5) / window);

    double largest = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int from = std::max (0, start); from + window <= end; from += std::max (1, window / 10))
        {
            double sum = 0.0;
            for (int i = 0; i < window; ++i)
                sum += weights[(size_t) i] * buffer.getSample (c, from + i);
            largest = std::max (largest, std::abs (sum / sumOfWeights));
        }
    return largest;
}
} // namespace audiomeasure
