#pragma once

// Clicks as a musician hears them: around an event (a move, a switch, a load,
// a stolen voice) the largest step from one sample to the next, against the
// 99.9th percentile of the steps while the sound holds still. A sine's normal
// step is its slope; a cut or a jump in level stands far above it.

#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace steps
{
// The largest |x[n+1] − x[n]| of either channel in [start, start + length).
inline float largestStep (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    start = std::max (1, start);
    const int end = std::min (buffer.getNumSamples(), start + length);
    float largest = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            largest = std::max (largest, std::abs (buffer.getSample (c, i) - buffer.getSample (c, i - 1)));
    return largest;
}

// The 99.9th percentile of the steps of both channels in [start, start + length).
inline float steadyStep (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    start = std::max (1, start);
    const int end = std::min (buffer.getNumSamples(), start + length);
    std::vector<float> all;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            all.push_back (std::abs (buffer.getSample (c, i) - buffer.getSample (c, i - 1)));
    if (all.empty())
        return 0.0f;
    const auto rank = all.begin() + (std::ptrdiff_t) std::min (all.size() - 1, (size_t) ((double) all.size() * 0.999));
    std::nth_element (all.begin(), rank, all.end());
    return *rank;
}

// The longest run of exact digital silence (both channels 0) in the range.
inline int longestSilence (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    const int end = std::min (buffer.getNumSamples(), start + length);
    int longest = 0, run = 0;
    for (int i = std::max (0, start); i < end; ++i)
    {
        bool silent = true;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            silent = silent && buffer.getSample (c, i) == 0.0f;
        run = silent ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

// RMS of both channels in the range, in dB.
inline double levelDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    start = std::max (0, start);
    length = std::min (length, buffer.getNumSamples() - start);
    double sum = 0.0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    const double rms = std::sqrt (sum / std::max (1, length * buffer.getNumChannels()));
    return juce::Decibels::gainToDecibels (rms, -240.0);
}

// How an event sounded: its largest step in the 20 ms around it, and the
// steady figure of the sound on the side of the event with the larger one (an
// effect that brightens the sound steps further once it is in).
struct EventSteps
{
    float event = 0.0f;
    float steady = 0.0f;
    double ratio() const { return steady > 0.0f ? (double) event / (double) steady : 1.0e9; }
};

// The event at sample at; the steady stretches end 20 ms before it and start
// settleSeconds after it, each steadySeconds long.
inline EventSteps measureEvent (const juce::AudioBuffer<float>& out, int at, double rate,
                                double steadySeconds = 0.05, double settleSeconds = 0.05)
{
    const int around = (int) std::round (0.01 * rate);
    const int steadyLength = (int) std::round (steadySeconds * rate);
    EventSteps result;
    result.event = largestStep (out, at - around, 2 * around);
    const float before = steadyStep (out, at - 2 * around - steadyLength, steadyLength);
    const int afterStart = at + (int) std::round (settleSeconds * rate);
    const float after = afterStart + steadyLength <= out.getNumSamples() ? steadyStep (out, afterStart, steadyLength) : 0.0f;
    result.steady = std::max (before, after);
    return result;
}

// An event whose sound takes a while to come in (an effect switched on: the
// first echo comes a delay time later): its largest step from 10 ms before
// it until transitionSeconds after, against the steady figures of the
// steadySeconds before (ending 20 ms before it) and of the steadySeconds
// that follow the transition.
inline EventSteps measureTransition (const juce::AudioBuffer<float>& out, int at, double rate, double transitionSeconds,
                                     double steadySeconds = 0.05)
{
    const int before = (int) std::round (0.01 * rate);
    const int transition = (int) std::round (transitionSeconds * rate);
    const int steadyLength = (int) std::round (steadySeconds * rate);
    EventSteps result;
    result.event = largestStep (out, at - before, before + transition);
    const float steadyBefore = steadyStep (out, at - 2 * before - steadyLength, steadyLength);
    const float steadyAfter = at + transition + steadyLength <= out.getNumSamples() ? steadyStep (out, at + transition, steadyLength) : 0.0f;
    result.steady = std::max (steadyBefore, steadyAfter);
    return result;
}

// What done means for every event.
constexpr double boundOverSteady = 1.5;
} // namespace steps
