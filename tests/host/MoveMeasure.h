#pragma once

// How a change of the effects' order sounds against the two orders it goes
// between, each rendered unmoved, over the same stretch: the moved sound's
// level in 10 ms (never far under the quieter order) and in 100 ms (never
// over the louder), its peaks, the holes of its 1 ms envelope, its largest
// step, its brightness above 8 kHz and its DC, each against what the two
// orders do at the same moments.

#include "EnvelopeMeasure.h"
#include "StepMeasure.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace movemeasure
{
struct Figures
{
    double underDb = 0.0;       // the deepest 10 ms RMS under the quieter order's (positive: under)
    double overDb = 0.0;        // the highest 100 ms RMS over the louder order's
    double peakOverDb = 0.0;    // the highest 100 ms peak over the louder order's
    hilbert::Hole hole;         // 1 ms envelope means more than 6 dB under both orders and their level
    double stepRatio = 0.0;     // the largest step against the larger of the orders' own largest
    double brightOverDb = 0.0;  // the highest 10 ms level above 8 kHz over the brighter order's
    int brightOverMs = 0;       // the longest run of it more than 3 dB over
    double dc = 0.0, ordersDc = 0.0;   // the largest 100 ms mean, moved and unmoved
};

namespace detail
{
    inline double windowRms (const juce::AudioBuffer<float>& b, int start, int length)
    {
        double sum = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = start; i < start + length; ++i)
                sum += (double) b.getSample (c, i) * b.getSample (c, i);
        return std::sqrt (sum / std::max (1, length * b.getNumChannels()));
    }

    inline double windowPeak (const juce::AudioBuffer<float>& b, int start, int length)
    {
        float peak = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            peak = std::max (peak, b.getMagnitude (c, start, length));
        return peak;
    }

    inline double windowMean (const juce::AudioBuffer<float>& b, int start, int length)
    {
        double largest = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            double sum = 0.0;
            for (int i = start; i < start + length; ++i)
                sum += b.getSample (c, i);
            largest = std::max (largest, std::abs (sum / length));
        }
        return largest;
    }

    inline double db (double level) { return juce::Decibels::gainToDecibels (level, -240.0); }

    // What lies above 8 kHz: two second-order high-passes in a row.
    inline juce::AudioBuffer<float> above8k (const juce::AudioBuffer<float>& b, double rate)
    {
        auto out = b;
        const auto coefficients = juce::IIRCoefficients::makeHighPass (rate, 8000.0);
        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int pass = 0; pass < 2; ++pass)
            {
                juce::IIRFilter filter;
                filter.setCoefficients (coefficients);
                filter.processSamples (out.getWritePointer (c), out.getNumSamples());
            }
        return out;
    }
}

// The moved render against the two orders' over [from, to) (samples).
inline Figures measure (const juce::AudioBuffer<float>& moved, const juce::AudioBuffer<float>& first,
                        const juce::AudioBuffer<float>& second, int from, int to, double rate)
{
    using namespace detail;
    Figures f;
    const int ten = (int) std::lround (0.01 * rate), hundred = 10 * ten;
    to = std::min ({ to, moved.getNumSamples(), first.getNumSamples(), second.getNumSamples() });

    for (int at = from; at + ten <= to; at += ten)
        f.underDb = std::max (f.underDb, db (std::min (windowRms (first, at, ten), windowRms (second, at, ten))) - db (windowRms (moved, at, ten)));

    for (int at = from; at + hundred <= to; at += ten)
    {
        f.overDb = std::max (f.overDb, db (windowRms (moved, at, hundred)) - db (std::max (windowRms (first, at, hundred), windowRms (second, at, hundred))));
        f.peakOverDb = std::max (f.peakOverDb, db (windowPeak (moved, at, hundred)) - db (std::max (windowPeak (first, at, hundred), windowPeak (second, at, hundred))));
        f.dc = std::max (f.dc, windowMean (moved, at, hundred));
        f.ordersDc = std::max ({ f.ordersDc, windowMean (first, at, hundred), windowMean (second, at, hundred) });
    }

    const auto orderStep = std::max (steps::largestStep (first, from, to - from), steps::largestStep (second, from, to - from));
    f.stepRatio = (double) steps::largestStep (moved, from, to - from) / std::max (1.0e-9f, orderStep);

    const auto movedHigh = above8k (moved, rate), firstHigh = above8k (first, rate), secondHigh = above8k (second, rate);
    int run = 0;
    for (int at = from; at + ten <= to; at += ten)
    {
        const auto over = db (windowRms (movedHigh, at, ten)) - db (std::max (windowRms (firstHigh, at, ten), windowRms (secondHigh, at, ten)));
        f.brightOverDb = std::max (f.brightOverDb, over);
        run = over > 3.0 ? run + 10 : 0;
        f.brightOverMs = std::max (f.brightOverMs, run);
    }

    const int fromMs = (int) std::ceil (from * 1000.0 / rate), toMs = (int) (to * 1000.0 / rate);
    for (int c = 0; c < moved.getNumChannels(); ++c)
    {
        const auto envelope = hilbert::millisecondsDb (moved, c, rate);
        const auto firstEnvelope = hilbert::millisecondsDb (first, c, rate);
        const auto secondEnvelope = hilbert::millisecondsDb (second, c, rate);
        const int end = std::min ({ toMs, (int) envelope.size(), (int) firstEnvelope.size(), (int) secondEnvelope.size() });
        const double level = std::min (hilbert::steadyLevelDb (firstEnvelope, fromMs, end), hilbert::steadyLevelDb (secondEnvelope, fromMs, end));
        const auto hole = hilbert::holeUnder (envelope, { &firstEnvelope, &secondEnvelope }, fromMs, end, level);
        f.hole.underDb = std::max (f.hole.underDb, hole.underDb);
        f.hole.longestMs = std::max (f.hole.longestMs, hole.longestMs);
    }
    return f;
}

// What done means (against the two orders' own).
constexpr double mostUnderDb = 3.0, mostOverDb = 1.0, mostStepRatio = 1.5, mostBrightOverDb = 3.0;
constexpr int longestBrightOverMs = 50;
constexpr double mostDcOverOrders = 0.002;

inline juce::String describe (const Figures& f)
{
    return "10 ms RMS " + juce::String (f.underDb, 2) + " dB under the quieter order, 100 ms RMS " + juce::String (f.overDb, 2)
           + " dB and peak " + juce::String (f.peakOverDb, 2) + " dB over the louder; envelope " + juce::String (f.hole.underDb, 1)
           + " dB under, " + juce::String (f.hole.longestMs) + " ms past 6 dB; step " + juce::String (f.stepRatio, 2)
           + " x; above 8 kHz " + juce::String (f.brightOverDb, 2) + " dB over, " + juce::String (f.brightOverMs)
           + " ms past 3 dB; DC " + juce::String (f.dc, 5) + " (orders " + juce::String (f.ordersDc, 5) + ")";
}

// Whether every figure lies within its bound; the figures when not.
inline ::testing::AssertionResult withinBounds (const Figures& f)
{
    const bool within = f.underDb <= mostUnderDb && f.overDb <= mostOverDb && f.peakOverDb <= mostOverDb
                        && f.hole.longestMs < hilbert::shortestHeardHoleMs && f.stepRatio <= mostStepRatio
                        && f.brightOverMs <= longestBrightOverMs && f.dc <= f.ordersDc + mostDcOverOrders;
    return (within ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << describe (f).toStdString();
}
} // namespace movemeasure
