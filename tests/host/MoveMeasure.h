#pragma once

// How a change of the effects' order sounds against the two orders it goes
// between, each rendered unmoved, over the same stretch. Each measure is the
// one a musician's ear makes, taken so that the orders themselves pass it:
//
// - the moved sound's 10 ms RMS against the level of the quieter order at
//   that moment (its RMS over the 100 ms around it), never more than 3 dB
//   under it, or than the orders' own 10 ms RMS falls under their levels
//   (a held chord's swings by 1 to 3.5 dB as its partials beat);
// - its 100 ms RMS against the louder order's over the same 100 ms, and its
//   peak against the louder order's peak;
// - the runs of its 1 ms envelope (Hilbert) more than 6 dB under the
//   quieter order's level, none of 3 ms unless either order makes one as
//   long under its own level (a saw chord's beating partials alone make
//   runs of 3 to 11 ms);
// - its largest step against the larger of the orders' own largest;
// - its 10 ms level above 8 kHz against the brighter order's;
// - its mean (DC) over the stretch against the orders', within 2 % of their
//   RMS (a chord's slow beats leave means of a few hundredths), where the
//   orders stay under the output's limit (limited, a lopsided chord is cut
//   into a mean of its own, another in every render).

#include "EnvelopeMeasure.h"
#include "StepMeasure.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace movemeasure
{
struct Figures
{
    double underDb = 0.0;       // the deepest 10 ms RMS under the quieter order's level (positive: under)
    double ordersUnderDb = 0.0; // the same for the orders, each under its own level
    double overDb = 0.0;        // the highest 100 ms RMS over the louder order's
    double peakOverDb = 0.0;    // the peak over the louder order's
    int holeMs = 0;             // the longest run of 1 ms means more than 6 dB under the quieter order's level
    int holeEndsMs = 0;         // where it ends, from the start
    int ordersHoleMs = 0;       // the longest run either order makes under its own level
    double stepRatio = 0.0;     // the largest step against the larger of the orders' own largest
    double brightOverDb = 0.0;  // the highest 10 ms level above 8 kHz over the brighter order's
    int brightOverMs = 0;       // the longest run of it more than 3 dB over
    double dc = 0.0, ordersDc = 0.0;   // the largest mean of a channel, moved and unmoved
    double ordersRms = 0.0, ordersPeak = 0.0;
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

    inline double mean (const juce::AudioBuffer<float>& b, int start, int length)
    {
        double largest = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            double sum = 0.0;
            for (int i = start; i < start + length; ++i)
                sum += b.getSample (c, i);
            largest = std::max (largest, std::abs (sum / std::max (1, length)));
        }
        return largest;
    }

    inline double db (double level) { return juce::Decibels::gainToDecibels (level, -240.0); }

    // The level around a 10 ms window: the RMS of the 100 ms centred on it,
    // within [from, to).
    inline double levelAround (const juce::AudioBuffer<float>& b, int at, int ten, int from, int to)
    {
        const int start = std::max (from, at + ten / 2 - 5 * ten), end = std::min (to, start + 10 * ten);
        return windowRms (b, start, end - start);
    }

    // The longest run of 1 ms means more than 6 dB under the level, and where it ends.
    inline std::pair<int, int> longestRunUnder (const std::vector<double>& envelope, int from, int to, double levelDb)
    {
        int longest = 0, endsAt = 0;
        for (int ms = from, run = 0; ms < to; ++ms)
        {
            run = levelDb - envelope[(size_t) ms] > 6.0 ? run + 1 : 0;
            if (run > longest)
            {
                longest = run;
                endsAt = ms - from;
            }
        }
        return { longest, endsAt };
    }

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
} // namespace detail

// The moved render against the two orders' over [from, to) (samples).
inline Figures measure (const juce::AudioBuffer<float>& moved, const juce::AudioBuffer<float>& first,
                        const juce::AudioBuffer<float>& second, int from, int to, double rate)
{
    using namespace detail;
    Figures f;
    const int ten = (int) std::lround (0.01 * rate), hundred = 10 * ten;
    to = std::min ({ to, moved.getNumSamples(), first.getNumSamples(), second.getNumSamples() });

    for (int at = from; at + ten <= to; at += ten)
    {
        const auto firstLevel = levelAround (first, at, ten, from, to), secondLevel = levelAround (second, at, ten, from, to);
        f.underDb = std::max (f.underDb, db (std::min (firstLevel, secondLevel)) - db (windowRms (moved, at, ten)));
        f.ordersUnderDb = std::max ({ f.ordersUnderDb, db (firstLevel) - db (windowRms (first, at, ten)),
                                      db (secondLevel) - db (windowRms (second, at, ten)) });
    }

    for (int at = from; at + hundred <= to; at += ten)
        f.overDb = std::max (f.overDb, db (windowRms (moved, at, hundred))
                                           - db (std::max (windowRms (first, at, hundred), windowRms (second, at, hundred))));
    f.peakOverDb = db (windowPeak (moved, from, to - from))
                   - db (std::max (windowPeak (first, from, to - from), windowPeak (second, from, to - from)));
    f.dc = mean (moved, from, to - from);
    f.ordersDc = std::max (mean (first, from, to - from), mean (second, from, to - from));
    f.ordersRms = std::max (windowRms (first, from, to - from), windowRms (second, from, to - from));
    f.ordersPeak = std::max (windowPeak (first, from, to - from), windowPeak (second, from, to - from));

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
        const double firstLevel = hilbert::steadyLevelDb (firstEnvelope, fromMs, end);
        const double secondLevel = hilbert::steadyLevelDb (secondEnvelope, fromMs, end);
        const auto [hole, endsAt] = longestRunUnder (envelope, fromMs, end, std::min (firstLevel, secondLevel));
        if (hole > f.holeMs)
        {
            f.holeMs = hole;
            f.holeEndsMs = endsAt;
        }
        f.ordersHoleMs = std::max ({ f.ordersHoleMs, longestRunUnder (firstEnvelope, fromMs, end, firstLevel).first,
                                     longestRunUnder (secondEnvelope, fromMs, end, secondLevel).first });
    }
    return f;
}

// What done means.
constexpr double mostUnderDb = 3.0, mostOverDb = 1.0, mostStepRatio = 1.5;
constexpr int longestBrightOverMs = 50;
constexpr double mostDcOverOrders = 0.02;    // of their RMS
constexpr double outputLimit = 0.99;         // where the output's limit begins

inline juce::String describe (const Figures& f)
{
    return "10 ms RMS " + juce::String (f.underDb, 2) + " dB under the quieter order's level (the orders "
           + juce::String (f.ordersUnderDb, 2) + " under their own), 100 ms RMS " + juce::String (f.overDb, 2) + " dB and peak "
           + juce::String (f.peakOverDb, 2) + " dB over the louder; 1 ms envelope " + juce::String (f.holeMs)
           + " ms past 6 dB under (ending " + juce::String (f.holeEndsMs) + " ms in; the orders " + juce::String (f.ordersHoleMs)
           + " ms under their own); step " + juce::String (f.stepRatio, 2) + " x; above 8 kHz " + juce::String (f.brightOverDb, 2)
           + " dB over, " + juce::String (f.brightOverMs) + " ms past 3 dB; DC " + juce::String (f.dc, 5) + " (the orders "
           + juce::String (f.ordersDc, 5) + ")";
}

// Whether the figures of the sound's level, steps and brightness lie within
// their bounds, and those of its peaks and DC.
// Bounds a case is known to pass only wider (the README says how far): the
// deepest 10 ms under, the most 100 ms over, a 1 ms run that long.
struct Limits
{
    double underDb = mostUnderDb, overDb = mostOverDb;
    int holeMs = 0;
};

inline bool levelsWithin (const Figures& f, const Limits& limits = {})
{
    return f.underDb <= std::max (limits.underDb, f.ordersUnderDb) && f.overDb <= limits.overDb
           && (f.holeMs < hilbert::shortestHeardHoleMs || f.holeMs <= std::max (f.ordersHoleMs, limits.holeMs))
           && f.stepRatio <= mostStepRatio
           && f.brightOverMs <= longestBrightOverMs;
}

inline bool peakAndDcWithin (const Figures& f)
{
    return f.peakOverDb <= mostOverDb && (f.ordersPeak >= outputLimit || f.dc <= f.ordersDc + mostDcOverOrders * f.ordersRms);
}

// Whether every figure lies within its bound; the figures when not.
inline ::testing::AssertionResult withinBounds (const Figures& f)
{
    const bool within = levelsWithin (f) && peakAndDcWithin (f);
    return (within ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << describe (f).toStdString();
}

// Several moves: each stretch from a move to the next (moves closer than
// 20 ms count as one) is measured against the order before it and the order
// after it, each rendered unmoved, and holds the bounds of the level, the
// steps and the brightness (the orders' own 10 ms swings and 1 ms runs taken
// over the whole: a stretch of 20 ms holds a chord's own dips only by
// chance); but what lies over is read against every order
// the moves passed through (the tails of an earlier order ring on, and it
// may be the loudest), and the peak and the DC of the whole (a stretch of
// 20 ms holds a chord's peaks and means only by chance) against those of
// every order too. worst gathers the worst of each figure for the report.
struct Stretch
{
    int from, to;
    const juce::AudioBuffer<float>* before;
    const juce::AudioBuffer<float>* after;
};

// The stretches of moves that landed at the given samples: from lead
// samples before the first, each to the next (moves closer than close taken
// as one) or to end. orderAfter (k) gives the unmoved render of the order
// after the kth move (0: the first order).
template <typename OrderAfter>
std::vector<Stretch> stretchesOf (const std::vector<int>& movedAt, int end, int lead, int close, OrderAfter&& orderAfter)
{
    std::vector<Stretch> stretches;
    size_t before = 0;
    for (size_t k = 0; k < movedAt.size();)
    {
        size_t last = k;
        while (last + 1 < movedAt.size() && movedAt[last + 1] - movedAt[last] < close)
            ++last;
        const int from = k == 0 ? movedAt[k] - lead : movedAt[k];
        const int to = last + 1 < movedAt.size() ? movedAt[last + 1] : end;
        stretches.push_back ({ from, to, orderAfter (before), orderAfter (last + 1) });
        before = last + 1;
        k = last + 1;
    }
    return stretches;
}

struct EachMove
{
    Figures worst;
    ::testing::AssertionResult within = ::testing::AssertionSuccess();
};

inline EachMove measureEach (const juce::AudioBuffer<float>& moved, const std::vector<Stretch>& stretches, double rate,
                             const Limits& limits = {})
{
    EachMove result;
    auto& w = result.worst;
    std::vector<const juce::AudioBuffer<float>*> orders;
    for (const auto& s : stretches)
        for (const auto* order : { s.before, s.after })
            if (std::find (orders.begin(), orders.end(), order) == orders.end())
                orders.push_back (order);

    const int ten = (int) std::lround (0.01 * rate), hundred = 10 * ten;
    std::vector<Figures> each;
    for (const auto& s : stretches)
    {
        auto f = measure (moved, *s.before, *s.after, s.from, s.to, rate);
        f.overDb = 0.0;
        for (int at = s.from; at + hundred <= std::min (s.to, moved.getNumSamples()); at += ten)
        {
            double loudest = 0.0;
            for (const auto* order : orders)
                loudest = std::max (loudest, detail::windowRms (*order, at, hundred));
            f.overDb = std::max (f.overDb, detail::db (detail::windowRms (moved, at, hundred)) - detail::db (loudest));
        }
        w.ordersUnderDb = std::max (w.ordersUnderDb, f.ordersUnderDb);
        w.ordersHoleMs = std::max (w.ordersHoleMs, f.ordersHoleMs);
        each.push_back (f);
    }

    // (the chord's own swings and runs are the chord's, read over the whole)
    for (size_t k = 0; k < each.size(); ++k)
    {
        auto& f = each[k];
        f.ordersUnderDb = w.ordersUnderDb;
        f.ordersHoleMs = w.ordersHoleMs;
        w.underDb = std::max (w.underDb, f.underDb);
        w.overDb = std::max (w.overDb, f.overDb);
        if (f.holeMs > w.holeMs)
        {
            w.holeMs = f.holeMs;
            w.holeEndsMs = f.holeEndsMs + (int) std::lround ((stretches[k].from - stretches.front().from) * 1000.0 / rate);
        }
        w.stepRatio = std::max (w.stepRatio, f.stepRatio);
        w.brightOverDb = std::max (w.brightOverDb, f.brightOverDb);
        w.brightOverMs = std::max (w.brightOverMs, f.brightOverMs);
        if (result.within && ! levelsWithin (f, limits))
            result.within = ::testing::AssertionFailure() << "move " << (k + 1) << " of " << stretches.size() << ": "
                                                           << describe (f).toStdString();
    }

    const int from = stretches.front().from, to = std::min (stretches.back().to, moved.getNumSamples());
    double orderPeak = 0.0;
    for (const auto& s : stretches)
        for (const auto* order : { s.before, s.after })
        {
            orderPeak = std::max (orderPeak, detail::windowPeak (*order, from, to - from));
            w.ordersDc = std::max (w.ordersDc, detail::mean (*order, from, to - from));
            w.ordersRms = std::max (w.ordersRms, detail::windowRms (*order, from, to - from));
        }
    w.ordersPeak = orderPeak;
    w.peakOverDb = detail::db (detail::windowPeak (moved, from, to - from)) - detail::db (orderPeak);
    w.dc = detail::mean (moved, from, to - from);
    if (result.within && ! peakAndDcWithin (w))
        result.within = ::testing::AssertionFailure() << describe (w).toStdString();
    return result;
}
} // namespace movemeasure
