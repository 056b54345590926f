#include "synth/ModulationOscillator.h"

#include "synth/RunLengths.h"
#include "GoldenOutput.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using Shape = ModulationOscillator::Shape;
constexpr double sampleRate = 44100.0;

std::vector<double> render (ModulationOscillator& osc, double rate, double offset, int count)
{
    std::vector<double> values;
    values.reserve (static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        values.push_back (osc.getNextValue (rate, offset));
    return values;
}

ModulationOscillator seeded (int shape, juce::int64 seed = 1234)
{
    ModulationOscillator osc;
    osc.setRandomSeed (seed);
    osc.setShape (shape);
    return osc;
}


// Calls after which the phase went down, i.e. a new cycle began.
std::vector<int> cycleLengths (ModulationOscillator& osc, double rate, int count)
{
    std::vector<int> lengths;
    int sinceLast = 0;
    double previous = osc.getPhase();
    for (int i = 0; i < count; ++i)
    {
        osc.getNextValue (rate, 0.0);
        ++sinceLast;
        if (osc.getPhase() < previous)
        {
            lengths.push_back (sinceLast);
            sinceLast = 0;
        }
        previous = osc.getPhase();
    }
    lengths.erase (lengths.begin());   // the first one started mid-cycle
    return lengths;
}

double sineOut (double x)
{
    return 0.5 + 0.5 * juce::dsp::FastMathApproximations::sin (x);
}
} // namespace

TEST (ModulationOscillator, SquareAt441HzHolds49CallsThenAlternatesInRunsOf50)
{
    auto osc = seeded (Shape::square);
    const auto values = render (osc, 441.0, 0.0, 49 + 50 * 20);
    const auto runs = runLengths (values);

    ASSERT_EQ (runs.size(), 21u);
    EXPECT_EQ (values.front(), 1.0);
    EXPECT_EQ (runs.front(), 49);
    for (size_t i = 1; i < runs.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (runs[i], 50);
    }
    for (double v : values)
        EXPECT_TRUE (v == 1.0 || v == -1.0);
}

TEST (ModulationOscillator, WaveShapesReadTheirCycleAQuarterLateWithFullOffset)
{
    // Rate 441 Hz moves the phase 0.01 per call: after 25 calls it stands at 0.25.
    struct Case { int shape; double offset; double expected; };
    const Case cases[] = {
        { Shape::sine, 0.0, sineOut (juce::MathConstants<double>::halfPi) },
        { Shape::sine, 1.0, 0.5 },
        { Shape::tri, 0.0, 0.5 },
        { Shape::tri, 1.0, 0.0 },
        { Shape::saw, 0.0, 0.25 },
        { Shape::saw, 1.0, 0.0 },
        { Shape::square, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " offset " << c.offset);
        auto osc = seeded (c.shape);
        const auto values = render (osc, 441.0, c.offset, 25);
        EXPECT_NEAR (values.back(), c.expected, 1.0e-12);
    }

    // The first call of "Sine" with offset 1 sits a quarter cycle before the start: about 0.
    auto osc = seeded (Shape::sine);
    const double rate = 3.0;
    EXPECT_DOUBLE_EQ (osc.getNextValue (rate, 1.0), sineOut (juce::MathConstants<double>::twoPi * (rate / sampleRate - 0.25)));
    EXPECT_NEAR (sineOut (juce::MathConstants<double>::twoPi * (rate / sampleRate - 0.25)), 0.0, 1.0e-6);
}

TEST (ModulationOscillator, EveryShapeStaysInsideItsRange)
{
    // Long runs at two rates; the bounds are the shapes' own ranges with a little
    // room for the rational sine (which peaks at about 1.0015) and for the size of
    // one step at the faster rate.
    struct Case { int shape; double offset; double low; double high; double reachLow; double reachHigh; };
    const Case cases[] = {
        { Shape::sine, 0.0, -0.0016, 1.0, 0.01, 0.99 },
        { Shape::sine, 1.0, -0.0016, 1.0, 0.01, 0.99 },
        { Shape::tri, 0.0, 0.0, 1.0, 0.02, 0.98 },
        { Shape::tri, 1.0, -0.5, 1.0, -0.48, 0.98 },
        { Shape::saw, 0.0, 0.0, 1.0, 0.02, 0.98 },
        { Shape::square, 0.5, -1.0, 1.0, -1.0, 1.0 },
        { Shape::driftSine, 0.0, -0.0016, 1.0016, 0.05, 0.95 },
        { Shape::driftTri, 0.0, 0.0, 1.85, 0.02, 1.0 },
        { Shape::driftSquare, 0.0, 0.0, 1.0, 0.0, 1.0 },
        { Shape::sampleAndHold, 0.0, 0.0, 1.0, 0.05, 0.95 },
        { Shape::sineSampleAndHold, 0.0, -0.0016, 1.0016, 0.05, 0.95 },
        { Shape::sineSpeedVar, 0.0, 0.2, 1.0, 0.55, 0.99 },   // a cycle's last step may overshoot 1
    };

    for (const auto& c : cases)
        for (double rate : { 110.25, 441.0 })
        {
            SCOPED_TRACE (testing::Message() << "shape " << c.shape << " offset " << c.offset << " rate " << rate);
            auto osc = seeded (c.shape);
            const auto values = render (osc, rate, c.offset, 200000);
            const auto [low, high] = std::minmax_element (values.begin(), values.end());
            EXPECT_GE (*low, c.low);
            EXPECT_LE (*high, c.high);
            EXPECT_LE (*low, c.reachLow);
            EXPECT_GE (*high, c.reachHigh);
        }
}

TEST (ModulationOscillator, SampleAndHoldHoldsUniformValuesForOneCycle)
{
    auto osc = seeded (Shape::sampleAndHold);
    const auto values = render (osc, 441.0, 0.0, 100 * 4000);
    auto runs = runLengths (values);
    runs.erase (runs.begin());   // the initial 0 before the first draw
    runs.pop_back();

    for (int run : runs)
        ASSERT_NEAR (run, 100, 1);

    int quarters[4] = {};
    for (size_t i = 100; i < values.size(); i += 100)
        ++quarters[std::clamp (static_cast<int> (values[i] * 4.0), 0, 3)];
    for (int count : quarters)
        EXPECT_NEAR (count / 4000.0, 0.25, 0.04);
}

TEST (ModulationOscillator, DriftShapesRestartTheirCycleAtARandomPoint)
{
    // At 58.8 Hz the accumulator climbs 0.001 per call. "Drift Square" is 1 while it
    // lies in 0.25 … 0.75 (500 calls); a restart lands it uniformly in about
    // −0.91 … 0, so a cycle lasts 1000 … 1909 calls.
    auto osc = seeded (Shape::driftSquare);
    const auto values = render (osc, 58.8, 0.0, 2000 * 1500);

    std::vector<int> highRuns, cycles;
    int lastRise = -1;
    for (size_t i = 1; i < values.size(); ++i)
    {
        if (values[i] == 1.0 && values[i - 1] == 0.0)
        {
            if (lastRise >= 0)
                cycles.push_back (static_cast<int> (i) - lastRise);
            lastRise = static_cast<int> (i);
            int length = 0;
            while (i + static_cast<size_t> (length) < values.size() && values[i + static_cast<size_t> (length)] == 1.0)
                ++length;
            if (i + static_cast<size_t> (length) < values.size())
                highRuns.push_back (length);
        }
    }

    ASSERT_GT (cycles.size(), 1000u);
    for (int run : highRuns)
        ASSERT_NEAR (run, 500, 1);

    const auto [shortest, longest] = std::minmax_element (cycles.begin(), cycles.end());
    EXPECT_GE (*shortest, 999);
    EXPECT_LE (*longest, 1911);
    EXPECT_LE (*shortest, 1030);
    EXPECT_GE (*longest, 1880);
    const int inLowerHalf = static_cast<int> (std::count_if (cycles.begin(), cycles.end(), [] (int c) { return c < 1455; }));
    EXPECT_NEAR (inLowerHalf / static_cast<double> (cycles.size()), 0.5, 0.05);
}

TEST (ModulationOscillator, NormalSampleAndHoldScalesEachBumpByAGaussianAverage)
{
    // Each cycle is a half-sine bump from 0.5 to 1 scaled by (1 + h); h changes only
    // where a cycle starts and is a running average of two normal draws with
    // deviation 0.3, so its own deviation is 0.3 / sqrt(3).
    auto osc = seeded (Shape::normalSampleAndHold);
    std::vector<double> held;
    double previousPhase = 0.0;
    for (int i = 0; i < 100 * 5000; ++i)
    {
        const double value = osc.getNextValue (441.0, 0.0);
        const double phase = osc.getPhase();
        const double h = value / sineOut (juce::MathConstants<double>::pi * phase) - 1.0;
        if (phase < previousPhase)
        {
            held.push_back (h);
        }
        else if (! held.empty())
        {
            ASSERT_NEAR (h, held.back(), 1.0e-12);
        }
        previousPhase = phase;
    }

    ASSERT_GT (held.size(), 4900u);
    double mean = 0.0;
    for (double h : held)
        mean += h / static_cast<double> (held.size());
    double variance = 0.0;
    for (double h : held)
        variance += (h - mean) * (h - mean) / static_cast<double> (held.size());

    EXPECT_NEAR (mean, 0.0, 0.02);
    EXPECT_NEAR (std::sqrt (variance), 0.3 / std::sqrt (3.0), 0.015);
}

TEST (ModulationOscillator, SmoothedRandomShapesGlideBetweenTargetsOncePerCycle)
{
    // "Sine S&H" starts a cycle every rate⁻¹ s and "Cauchy S&H" twice as often; within
    // a cycle the value glides without jumps.
    struct Case { int shape; double rate; int cycle; double maxStep; };
    const Case cases[] = {
        { Shape::sineSampleAndHold, 441.0, 100, 0.2 },
        { Shape::cauchySampleAndHold, 220.5, 100, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        auto osc = seeded (c.shape);
        osc.getNextValue (c.rate, 0.0);
        for (int length : cycleLengths (osc, c.rate, 100 * 500))
            ASSERT_NEAR (length, c.cycle, 1);

        const auto values = render (osc, c.rate, 0.0, 100 * 500);
        int distinctCycleStarts = 0;
        for (size_t i = 1; i < values.size(); ++i)
        {
            EXPECT_LT (std::abs (values[i] - values[i - 1]), c.maxStep);
            if (i % 100 == 0 && std::abs (values[i] - values[i - 100]) > 1.0e-6)
                ++distinctCycleStarts;
        }
        EXPECT_GT (distinctCycleStarts, 400);
    }
}

TEST (ModulationOscillator, SineSpeedVarRunsSlowCyclesAtOnePointZeroOneTimesTheRate)
{
    // At a crossing the speed factor becomes 30 × the gaussian average + 1, replaced by
    // 0.01 when not above 0, and the next cycle runs at (factor + 1) × the rate. An
    // average at or below −1/30 (about 42 % of crossings) thus gives 1.01 × the rate;
    // no cycle runs slower than the rate itself.
    auto osc = seeded (Shape::sineSpeedVar);
    const double rate = 44.1;   // 1000 calls per cycle at the rate itself
    const auto lengths = cycleLengths (osc, rate, 1000 * 3000);

    int atOnePointZeroOne = 0;
    for (int length : lengths)
    {
        ASSERT_LE (length, 1001);
        if (std::abs (length - 1000.0 / 1.01) < 1.5)
            ++atOnePointZeroOne;
    }
    const double share = atOnePointZeroOne / static_cast<double> (lengths.size());
    EXPECT_GT (share, 0.3);
    EXPECT_LT (share, 0.55);
    EXPECT_LT (*std::min_element (lengths.begin(), lengths.end()), 1000 / 4);
}

TEST (ModulationOscillator, RateZeroAndNonFiniteRatesHoldEveryShape)
{
    const double holdRates[] = { 0.0, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    for (int shape = 0; shape < Shape::numShapes; ++shape)
        for (double holdRate : holdRates)
        {
            SCOPED_TRACE (testing::Message() << "shape " << shape << " rate " << holdRate);
            auto osc = seeded (shape);
            render (osc, 173.0, 0.3, 3000);
            osc.getNextValue (holdRate, 0.3);   // "Sine Speed Var" may finish its cycle first
            const double held = osc.getNextValue (holdRate, 0.3);
            for (double v : render (osc, holdRate, 0.3, 2000))
                ASSERT_EQ (v, held);
            EXPECT_TRUE (std::isfinite (held));
        }
}

TEST (ModulationOscillator, UnknownShapeReturnsTheRateAndUnusableSampleRateStopsTheCycle)
{
    for (int shape : { -1, 12, 1000 })
    {
        auto osc = seeded (shape);
        EXPECT_EQ (osc.getNextValue (7.5, 0.0), 7.5);
        EXPECT_EQ (osc.getPhase(), 0.0);
    }

    for (double badRate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (badRate);
        auto osc = seeded (Shape::saw);
        osc.setSampleRate (badRate);
        for (double v : render (osc, 5.0, 0.0, 100))
            ASSERT_EQ (v, 0.0);
        osc.setSampleRate (48000.0);
        EXPECT_DOUBLE_EQ (osc.getNextValue (480.0, 0.0), 0.01);
    }
}

TEST (ModulationOscillator, TheSeedMakesRandomShapesReproducible)
{
    for (int shape : { int (Shape::driftTri), int (Shape::sampleAndHold), int (Shape::normalSampleAndHold),
                       int (Shape::cauchySampleAndHold), int (Shape::sineSpeedVar) })
    {
        SCOPED_TRACE (shape);
        auto a = seeded (shape, 99);
        auto b = seeded (shape, 99);
        auto c = seeded (shape, 100);
        const auto first = render (a, 300.0, 0.0, 20000);
        EXPECT_EQ (first, render (b, 300.0, 0.0, 20000));
        EXPECT_NE (first, render (c, 300.0, 0.0, 20000));
    }
}

// Every shape's output bit for bit (a recorded fingerprint) from fixed seeds,
// with the rate and the phase offset stepping.
TEST (ModulationOscillator, EveryShapeRendersItsReferenceOutputBitForBit)
{
    struct Case
    {
        int shape;
        const char* expected;
    };

    const Case cases[] = { { 0, "0x546bbe5abcbb7205" }, { 1, "0xfa54cdadc964971d" }, { 2, "0x10699dc33696999d" }, { 3, "0xf7e7899060436fa5" }, { 4, "0x5a215a59ed348b3f" }, { 5, "0x394ecb6e01156cf3" },
                           { 6, "0x16d0622bbeba6d85" }, { 7, "0x86009bc9fd007cb3" }, { 8, "0x25533049dbc6662c" }, { 9, "0x6efacc3e7107507b" }, { 10, "0x8216fdb453cbd7bf" }, { 11, "0x6641261827d0b743" } };
    const double rates[] = { 1.0, 7.0, 0.3, 25.0, 0.0, 3.3 };
    const double offsets[] = { 0.0, 0.5, 0.2 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        auto osc = seeded (c.shape, 77);
        osc.setSampleRate (48000.0);
        golden::Fingerprint fingerprint;

        for (int n = 0; n < 48000; ++n)
            fingerprint.add (osc.getNextValue (rates[(size_t) (n / 4000) % std::size (rates)], offsets[(size_t) (n / 7000) % std::size (offsets)]));

        if (golden::referencePlatform)
        {
            EXPECT_EQ (fingerprint.hex(), c.expected);
        }
    }
}
