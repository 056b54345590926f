#include "synth/LfoManager.h"

#include "synth/OscManager.h"

#include "synth/RunLengths.h"
#include "GoldenOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr double fs = 44100.0;

struct Lfo : LfoManager
{
    // Prepared (at 44.1 kHz unless told) with a fixed seed, no output ramp.
    Lfo (int type, float hz, double offset = 0.0, double rate = fs)
    {
        setRandomSeed (2024);
        setPhaseOffset (offset);
        setFrequency (hz);
        prepareToPlay (rate, 512, 2);
        setWaveform (type);
    }

    std::vector<float> render (int count)
    {
        std::vector<float> values (static_cast<size_t> (count));
        for (auto& v : values)
            v = getNextValue();
        return values;
    }
};

// The register widths the lane paths can take here: two lanes always, four
// where the processor has AVX.
std::vector<bool> registerWidths()
{
    std::vector<bool> widths { false };
    if (OscManager::wideLanesAvailable())
        widths.push_back (true);
    return widths;
}

// Chooses the width for a scope; the wide one again after it.
struct WidthInUse
{
    explicit WidthInUse (bool wide) { OscManager::allowWideLanes (wide); }
    ~WidthInUse() { OscManager::allowWideLanes (true); }
};
} // namespace

TEST (LfoManager, SquareAt441HzHolds49CallsThenAlternatesInRunsOf50)
{
    Lfo lfo (LfoManager::square, 441.0f);
    const auto values = lfo.render (49 + 50 * 20);
    const auto runs = runLengths (values);

    ASSERT_EQ (runs.size(), 21u);
    EXPECT_EQ (values.front(), 1.0f);
    EXPECT_EQ (runs.front(), 49);
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ (runs[i], 50) << "run " << i;
}

TEST (LfoManager, SineMovesOnlyInStepsAboveAThousandth)
{
    // The raw value is the rational sine of the phase, evaluated on 0 … 2π; without a
    // ramp the output jumps to it only once it has moved by more than 0.001.
    Lfo lfo (LfoManager::sine, 1.0f);
    const auto values = lfo.render (44100);

    EXPECT_EQ (values.front(), 0.0f);
    double phase = 0.0;
    int steps = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const double raw = juce::dsp::FastMathApproximations::sin (phase);
        ASSERT_LE (std::abs (values[i] - raw), 0.001 + 1.0e-7);
        if (i > 0 && values[i] != values[i - 1])
        {
            ++steps;
            ASSERT_GT (std::abs (values[i] - values[i - 1]), 0.001f);
            ASSERT_EQ (values[i], static_cast<float> (raw));
        }
        phase += 6.2831854820251465 / fs;
    }
    // About 4 units of travel in steps just over 0.001 each; past π the rational
    // sine dips to about −1.0029 and ends the cycle near −0.105 instead of 0.
    EXPECT_GT (steps, 3500);
    EXPECT_LT (steps, 4100);
    EXPECT_NEAR (*std::min_element (values.begin(), values.end()), -1.0029, 0.001);
    EXPECT_NEAR (values.back(), -0.105, 0.002);
}

TEST (LfoManager, EveryShapeRunsInItsRange)
{
    // Ranges of the raw values; the drifting and gaussian shapes may leave −1 … 1 by
    // their nature (a drift restart first falls from up to about 2.6, a normal
    // sample-and-hold spans h … 1 + 2h for its held average h).
    struct Case { int type; double low; double high; double reachLow; double reachHigh; };
    const Case cases[] = {
        { LfoManager::off, 0.0, 0.0, 0.0, 0.0 },
        { LfoManager::sine, -1.003, 1.0, -0.99, 0.99 },
        { LfoManager::saw, -1.0, 1.0, -0.95, 0.95 },
        { LfoManager::triangle, -1.0, 1.0, -0.95, 0.95 },
        { LfoManager::square, -1.0, 1.0, -1.0, 1.0 },
        { LfoManager::noise, -1.0, 1.0, -0.9, 0.9 },
        { LfoManager::sampleAndHold, -1.0, 1.0, -0.8, 0.8 },
        { LfoManager::driftTriangle, -1.0, 2.7, -0.99, 0.99 },
        { LfoManager::normalSampleAndHold, -2.0, 3.0, -0.2, 1.2 },
        { LfoManager::cauchySampleAndHold, -10.0, 10.0, -0.99, 0.99 },
        { LfoManager::sineSpeedVariable, -0.1, 1.0, 0.05, 0.95 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        Lfo lfo (c.type, 7.0f);
        const auto values = lfo.render (441000);
        const auto [low, high] = std::minmax_element (values.begin(), values.end());
        EXPECT_GE (*low, c.low);
        EXPECT_LE (*high, c.high);
        EXPECT_LE (*low, c.reachLow);
        EXPECT_GE (*high, c.reachHigh);
    }

    // Every table shape ping-pongs from −1 at its start to its curve's end, +1.
    for (int type = LfoManager::firstTable; type <= LfoManager::lastTable; ++type)
    {
        SCOPED_TRACE (type);
        Lfo lfo (type, 1.0f);
        const auto values = lfo.render (44100);
        EXPECT_NEAR (values.front(), -1.0f, 1.0e-4);
        EXPECT_NEAR (values[22050], 1.0f, 2.0e-3);   // within the 0.001 the output may lag
        EXPECT_NEAR (values.back(), -1.0f, 2.0e-3);
    }
}

TEST (LfoManager, NoiseHoldsEachValueForSixtyOverTheRatePlusOneReferenceSamples)
{
    // At 48 kHz a value lasts trunc (60 / rate) + 1 calls; at other rates it
    // lasts as long in time, so on average that many calls times rate / 48 kHz.
    struct Case { float hz; double sampleRate; int hold; };
    const Case cases[] = { { 1.0f, 48000.0, 61 }, { 60.0f, 48000.0, 2 }, { 7.0f, 48000.0, 9 },
                           { 1.0f, 96000.0, 122 }, { 60.0f, 192000.0, 8 }, { 7.0f, 44100.0, 0 }, { 1.0f, 22050.0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.sampleRate);
        const double calls = (std::trunc (60.0 / c.hz) + 1.0) * c.sampleRate / 48000.0;
        Lfo lfo (LfoManager::noise, c.hz, 0.0, c.sampleRate);
        auto runs = runLengths (lfo.render ((int) (calls * 2000)));
        runs.erase (runs.begin());   // the initial 0, held before the first draw
        runs.pop_back();

        // Two draws closer than 0.001 merge into one run, rarely.
        int exact = 0;
        long long total = 0;
        for (int run : runs)
        {
            if (c.hold > 0)
            {
                ASSERT_EQ (run % c.hold, 0);
                exact += run == c.hold ? 1 : 0;
            }
            total += run;
        }
        if (c.hold > 0)
            EXPECT_GT (exact, static_cast<int> (runs.size()) - 10);

        // Where a hold is no whole number of calls, runs of the two nearest
        // lengths share out the time.
        EXPECT_NEAR ((double) total / (double) (runs.size() + (size_t) std::count_if (runs.begin(), runs.end(),
                                                                                      [&] (int run) { return run > calls * 1.5; })),
                     calls, calls * 0.01);
    }
}

TEST (LfoManager, SampleAndHoldDrawsOncePerCycleAtEveryRate)
{
    // Its cycle is counted in seconds: as many values a second at every rate.
    for (const float hz : { 7.0f, 20.0f })
        for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        {
            SCOPED_TRACE (testing::Message() << hz << " Hz at " << rate);
            Lfo lfo (LfoManager::sampleAndHold, hz, 0.0, rate);
            const auto runs = runLengths (lfo.render ((int) (8.0 * rate)));
            EXPECT_NEAR ((double) (runs.size() - 1) / 8.0, hz, 0.05 * hz);
        }
}

TEST (LfoManager, TableShapesPingPongThroughTheirCurve)
{
    // At 1 Hz the position moves 4096 / 44100 × 2 = 0.18576 per call, turns at 4096
    // and is back at 0 after 44100 calls.
    Lfo lfo (LfoManager::firstTable, 1.0f);
    double previous = lfo.getTablePosition();
    int turnedDownAt = -1, turnedUpAt = -1;
    for (int call = 1; call <= 44105; ++call)
    {
        lfo.getNextValue();
        const double position = lfo.getTablePosition();
        if (turnedDownAt < 0 && lfo.getTableDirection() < 0)
            turnedDownAt = call;
        if (turnedDownAt > 0 && turnedUpAt < 0 && lfo.getTableDirection() > 0)
            turnedUpAt = call;
        if (turnedDownAt < 0 || (turnedUpAt > 0 && call > turnedUpAt))
        {
            ASSERT_NEAR (position - previous, 0.18576, 1.0e-5) << "call " << call;
        }
        previous = position;
    }
    EXPECT_NEAR (turnedDownAt, 22050, 1);
    EXPECT_NEAR (turnedUpAt, 44100, 1);

    // wave type 15 reads curve 6 "EaseInOutQuart"; a prepare puts "Linear" back.
    lfo.setWaveform (15);
    EXPECT_EQ (lfo.getCurveTable(), AdsrLookupTableGenerator::getSharedTable (6));
    lfo.prepareToPlay (fs, 512, 2);
    EXPECT_EQ (lfo.getCurveTable(), AdsrLookupTableGenerator::getSharedTable (1));
    EXPECT_EQ (lfo.getWaveform(), 15);

    // Out-of-range types, the last shape name (21) among them, change nothing.
    for (int ignored : { 21, -1, 100 })
    {
        lfo.setWaveform (ignored);
        EXPECT_EQ (lfo.getWaveform(), 15);
        EXPECT_EQ (lfo.getCurveTable(), AdsrLookupTableGenerator::getSharedTable (1));
    }
}

TEST (LfoManager, ResetPhaseRestartsAtTheOffsetForRetriggerAndBeatSync)
{
    struct Case { double offset; double position; int direction; };
    const Case positions[] = { { 0.0, 0.0, 1 }, { 0.25, 2048.0, 1 }, { 0.75, 2048.0, -1 }, { 0.5, 4096.0, -1 } };
    for (const auto& c : positions)
    {
        SCOPED_TRACE (c.offset);
        Lfo lfo (LfoManager::firstTable, 1.0f, c.offset);
        EXPECT_EQ (lfo.getTablePosition(), c.position);
        EXPECT_EQ (lfo.getTableDirection(), c.direction);
        EXPECT_DOUBLE_EQ (lfo.getPhase(), 2.0 * juce::MathConstants<double>::pi * c.offset);
    }

    // A retriggered or beat-synced LFO repeats the same stretch after each restart
    // (the processor restarts a synced LFO at 120 bpm, multiplier 1, every 2 s at 0.5 Hz).
    for (int type : { int (LfoManager::sine), int (LfoManager::saw), int (LfoManager::triangle),
                      int (LfoManager::square), int (LfoManager::firstTable + 4) })
    {
        SCOPED_TRACE (type);
        Lfo lfo (type, 0.5f, 0.3);
        const auto first = lfo.render (5000);
        lfo.render (1234);
        lfo.resetPhase();
        EXPECT_EQ (lfo.render (5000), first);
    }
}

TEST (LfoManager, ControlDivisorSetsTheOutputRamp)
{
    // "Square" at 1 Hz jumps to 1 at the first call; the output reaches it after the
    // ramp's number of calls: the time of n samples at 48 kHz, at least 1 ms.
    struct Case { int divisor; double sampleRate; int steps; };
    const Case cases[] = { { 1000, 48000.0, 1000 }, { 1, 48000.0, 48 }, { 0, 48000.0, 48 }, { 250, 48000.0, 250 },
                           { 1000, 96000.0, 2000 }, { 250, 44100.0, 229 }, { 1, 44100.0, 44 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.divisor << " at " << c.sampleRate);
        Lfo lfo (LfoManager::square, 1.0f, 0.0, c.sampleRate);
        lfo.setControlDivisor (c.divisor);
        const auto values = lfo.render (c.steps + 5);
        EXPECT_LT (values[static_cast<size_t> (c.steps - 2)], 1.0f);
        EXPECT_EQ (values[static_cast<size_t> (c.steps - 1)], 1.0f);
        EXPECT_NEAR (values[0], 1.0f / static_cast<float> (c.steps), 1.0e-6);
    }

    // A new divisor ends a ramp in progress at its target.
    Lfo lfo (LfoManager::square, 1.0f);
    lfo.setControlDivisor (1000);
    lfo.render (10);
    lfo.setControlDivisor (500);
    EXPECT_EQ (lfo.getNextValue(), 1.0f);
}

TEST (LfoManager, RateZeroHoldsAndUnusableRatesNeverStall)
{
    // Rate 0: the noise keeps its value instead of dividing by zero, and the drifting
    // and normal shapes hold, as every other shape does.
    for (int type = LfoManager::off; type <= LfoManager::lastTable; ++type)
    {
        SCOPED_TRACE (type);
        Lfo lfo (type, 3.0f);
        lfo.render (2000);
        lfo.setFrequency (0.0f);
        lfo.render (2);
        const float held = lfo.getNextValue();
        for (float v : lfo.render (3000))
            ASSERT_EQ (v, held);
    }

    // A non-finite rate (a tempo-synced rate with a zero multiplier) is ignored.
    Lfo lfo (LfoManager::saw, 2.0f);
    for (float bad : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        lfo.setFrequency (bad);
        lfo.getNextValue();
        EXPECT_EQ (lfo.getFrequency(), 2.0);
        EXPECT_EQ (lfo.getLastFrequency(), 2.0f);
    }

    // An unusable sample rate stands the LFO still.
    for (double badRate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (badRate);
        Lfo stalled (LfoManager::triangle, 5.0f);
        stalled.prepareToPlay (badRate, 512, 2);
        stalled.setControlDivisor (300);
        const auto values = stalled.render (1000);
        for (float v : values)
            ASSERT_EQ (v, values.back());
    }
}

// Every shape's output bit for bit (a recorded fingerprint) while the rate
// steps (as a modulated rate arrives), the output ramp is on and the cycle is
// restarted at its offset now and then.
TEST (LfoManager, EveryShapeRendersItsReferenceOutputBitForBit)
{
    struct Case
    {
        int type;
        const char* expected;
    };

    const Case cases[] = { { 0, "0x9ebf9a6ec921bb25" }, { 1, "0x8f9647d4f8aa75d7" }, { 2, "0x44d171a8b9f09a1b" }, { 3, "0x401d64b46d712ff7" }, { 4, "0x6ba9d2fb198fd818" }, { 5, "0x2aab9bdbad87b187" }, { 6, "0xca6769ec3144dfa4" },
                           { 7, "0x3d60668ee0107cf7" }, { 8, "0x3e1aa01cac14ab7e" }, { 9, "0x1a8b1905db0f3514" }, { 10, "0x1995b9b59157a69f" }, { 11, "0x43efb685235a9f88" }, { 12, "0x3e02a10c28983700" }, { 13, "0xd999f3ae97d24fa4" },
                           { 14, "0xc8979f4ababe55c6" }, { 15, "0xab13bd755f0ef79b" }, { 16, "0xf0b283b72a48f755" }, { 17, "0xc051ab7405a60f2a" }, { 18, "0xada8ddaf4bbff187" }, { 19, "0x688bcd669f5c8bbd" }, { 20, "0x93013dab3e3a8a57" } };
    const float rates[] = { 2.0f, 0.5f, 13.0f, 0.1f, 40.0f, 7.3f };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        Lfo lfo (c.type, 3.0f, 0.25);
        lfo.setControlDivisor (60);
        golden::Fingerprint fingerprint;

        for (int n = 0; n < 48000; ++n)
        {
            if (n % 5000 == 0)
                lfo.setFrequency (rates[(size_t) (n / 5000) % std::size (rates)]);
            if (n % 12000 == 11999)
                lfo.resetPhase();
            fingerprint.add (lfo.getNextValue());
        }

        if (golden::referencePlatform)
        {
            EXPECT_EQ (fingerprint.hex(), c.expected);
        }
    }
}

// Advancing by a stretch gives the stretch's last value exactly as rendering
// it value by value does, for every shape, through rate changes (free rates
// and tempo-synced ones), restarts at the offset (retrigger and beat sync),
// ramps short and long, stretches of one sample to long runs, at several
// sample rates and phase offsets; the shapes that skip the values which
// cannot move their smoother included at slow, fast and stalled rates.
TEST (LfoManager, AdvanceGivesTheLastValueOfTheSamplesItSkips)
{
    struct Case
    {
        double sampleRate;
        double offset;
        int divisor;
        int longestStretch;
    };

    const Case cases[] = {
        { fs, 0.3, 1, 700 },        { fs, 0.3, 60, 64 },       { fs, 0.3, 2000, 700 },
        { 48000.0, 0.0, 60, 64 },   { 48000.0, 1.0, 300, 9 },  { 96000.0, 0.75, 60, 64 },
        { 96000.0, 0.5, 1, 2 },     { 22050.0, 0.1, 600, 512 },
    };
    // Free rates, and synced ones: a quarter, a dotted eighth and four bars at 120 BPM.
    const float rates[] = { 1.0f, 0.05f, 13.0f, 0.0f, 60.0f, 3.1f, 2.0f, 2.6666667f, 0.125f, 400.0f, 0.001f };

    for (const bool wide : registerWidths())
    for (const auto& c : cases)
    {
        for (int type = 0; type <= LfoManager::lastTable; ++type)
        {
            const WidthInUse width (wide);
            SCOPED_TRACE (testing::Message() << "shape " << type << ", rate " << c.sampleRate << ", offset " << c.offset
                                             << ", ramp " << c.divisor << ", stretches up to " << c.longestStretch
                                             << (wide ? ", AVX" : ", SSE2"));
            Lfo rendered (type, 1.0f, c.offset, c.sampleRate), advanced (type, 1.0f, c.offset, c.sampleRate);
            for (auto* lfo : { &rendered, &advanced })
                lfo->setControlDivisor (c.divisor);

            std::minstd_rand lengths (7u + (unsigned) type);
            for (int stretch = 0; stretch < 600; ++stretch)
            {
                if (stretch % 50 == 0)
                    for (auto* lfo : { &rendered, &advanced })
                        lfo->setFrequency (rates[(size_t) (stretch / 50) % std::size (rates)]);
                if (stretch % 170 == 169)
                    for (auto* lfo : { &rendered, &advanced })
                        lfo->resetPhase();

                const int length = 1 + (int) (lengths() % (unsigned) c.longestStretch);
                const auto values = rendered.render (length);
                ASSERT_EQ (advanced.advance (length), values.back()) << stretch;
                ASSERT_EQ (advanced.getPhase(), rendered.getPhase()) << stretch;
                ASSERT_EQ (advanced.getTablePosition(), rendered.getTablePosition()) << stretch;
                ASSERT_EQ (advanced.getTableDirection(), rendered.getTableDirection()) << stretch;
            }
        }
    }
}

// The sine works out its raw values side by side along exact phase steps
// and sums its smoother between aims in one go: whole cycles at slow and
// fast rates, in stretches of every kind, with the ramps the quality
// settings give, end every stretch exactly where rendering every value does.
TEST (LfoManager, SineSkipsMatchEveryValueRenderedOverWholeCycles)
{
    struct Case
    {
        float hz;
        double offset;
        int divisor;
    };
    const Case cases[] = {
        { 1.0f, 0.0, 60 }, { 1.25f, 0.3, 60 }, { 0.3f, 0.75, 20 }, { 0.7f, 0.5, 600 }, { 1.1f, 0.9, 1 },
        { 5.0f, 0.2, 60 }, { 40.0f, 0.6, 60 }, { 0.02f, 0.25, 60 }, { 1.27f, 0.45, 1000 },
    };

    // Stretches of one sample, of an odd length, the voice's, long ones, and
    // uneven ones (0); both register widths where the processor has both.
    const int stretches[] = { 1, 7, 64, 700, 0 };
    for (const bool wide : registerWidths())
    for (const auto& c : cases)
    {
        for (const int stretch : stretches)
        {
            const WidthInUse width (wide);
            const bool uneven = stretch == 0;
            SCOPED_TRACE (testing::Message() << c.hz << " Hz, offset " << c.offset << ", ramp " << c.divisor << ", stretches of "
                                             << (uneven ? "uneven lengths" : std::to_string (stretch)) << (wide ? ", AVX" : ", SSE2"));
            Lfo rendered (LfoManager::sine, c.hz, c.offset, 48000.0), advanced (LfoManager::sine, c.hz, c.offset, 48000.0);
            for (auto* lfo : { &rendered, &advanced })
                lfo->setControlDivisor (c.divisor);

            std::minstd_rand lengths (3u);
            const int total = (int) (48000.0 / c.hz) + 1000;
            for (int done = 0; done < total;)
            {
                const int length = uneven ? 1 + (int) (lengths() % 200u) : stretch;
                const auto values = rendered.render (length);
                ASSERT_EQ (advanced.advance (length), values.back()) << "at sample " << done;
                ASSERT_EQ (advanced.getPhase(), rendered.getPhase()) << "at sample " << done;
                done += length;
            }
        }
    }
}

// Voices struck together share their sines' advances. Each LFO must still
// get exactly what it works out alone: LFOs in step, LFOs a phase, a rate or
// a ramp apart, one that drops out of step (a retrigger, a rate change, a
// stretch of its own length) and comes back, all handing advances through
// one table.
TEST (LfoManager, SharedSineAdvancesGiveWhatEachLfoWorksOutAlone)
{
    struct Member
    {
        float hz;
        double offset;
        int divisor;
    };
    const Member members[] = {
        { 1.0f, 0.0, 60 }, { 1.0f, 0.0, 60 }, { 1.0f, 0.0, 60 },   // in step
        { 1.0f, 0.25, 60 },                                        // a phase apart
        { 1.1f, 0.0, 60 },                                         // a rate apart
        { 1.0f, 0.0, 600 },                                        // a ramp apart
    };
    constexpr size_t drifter = 2;

    for (const bool wide : registerWidths())
    {
        const WidthInUse width (wide);
        SCOPED_TRACE (wide ? "AVX" : "SSE2");
        std::vector<std::unique_ptr<Lfo>> shared, alone;
        for (const auto& m : members)
            for (auto* set : { &shared, &alone })
            {
                set->push_back (std::make_unique<Lfo> (LfoManager::sine, m.hz, m.offset, 48000.0));
                set->back()->setControlDivisor (m.divisor);
            }

        LfoManager::SineAdvances advances;
        std::minstd_rand lengths (7u);
        for (int round = 0, done = 0; done < 3 * 48000; ++round)
        {
            const int length = 1 + (int) (lengths() % 96u);
            for (auto* set : { &shared, &alone })
            {
                auto& lfo = *(*set)[drifter];
                if (round == 200 || round == 900)
                    lfo.resetPhase();
                if (round == 400)
                    lfo.setFrequency (1.05f);
                if (round == 420)
                    lfo.setFrequency (1.0f);
            }
            for (size_t k = 0; k < std::size (members); ++k)
            {
                const int own = k == drifter && round % 50 == 7 ? length / 2 + 1 : length;
                const auto expected = alone[k]->advance (own);
                ASSERT_EQ (std::bit_cast<std::uint32_t> (shared[k]->advance (own, &advances)), std::bit_cast<std::uint32_t> (expected))
                    << "LFO " << k << ", round " << round;
                ASSERT_EQ (shared[k]->getPhase(), alone[k]->getPhase()) << "LFO " << k << ", round " << round;
            }
            done += length;
        }
    }
}
