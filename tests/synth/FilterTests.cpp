#include "synth/LadderFilter.h"
#include "synth/DiodeFilter.h"
#include "synth/Korg35Filter.h"
#include "synth/KrgMultiFilter.h"
#include "FilterTestHelpers.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace filter_test;

TEST (Filter, PadeApproximationsFollowTanAndTanhWhereTheyAreUsed)
{
    // The prewarp never goes beyond x = 0.4775 * pi (the cutoff ceiling).
    for (double x : { 0.001, 0.1, 0.5, 1.0, 1.3, 0.4775 * pi })
    {
        SCOPED_TRACE (x);
        EXPECT_NEAR (tanApprox (x) / std::tan (x), 1.0, 1.0e-7);
    }

    struct Case { float z, expected, tolerance; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.46211716f, 1.0e-6f },
        { -2.0f, -0.96402758f, 1.0e-6f },
        { 4.5f, 0.99975f, 1.0e-4f },     // still close to tanh
        { 5.0f, 1.0f, 1.0e-4f },         // passes 1 ...
        { 10.0f, 1.009f, 1.0e-3f },      // ... and keeps growing: no clipping
        { 35.0f, 1.51f, 1.0e-2f },
        { 1.0e6f, 1.0e6f / 28.0f, 50.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.z);
        EXPECT_NEAR (tanhApprox (c.z), c.expected, c.tolerance);
    }
}

TEST (Filter, SaturationStaysFiniteWhereItsPolynomialsWouldOverflow)
{
    const float inf = std::numeric_limits<float>::infinity();
    float previous = 0.0f;
    for (float z : { 1.0e5f, 3.0e5f, 3.3e5f, 1.0e7f, 1.0e20f, FLT_MAX, inf })
    {
        SCOPED_TRACE (z);
        const float y = tanhApprox (z);
        EXPECT_TRUE (std::isfinite (y));
        EXPECT_GE (y, previous);   // still rising, as the curve does (up to the float range)
        EXPECT_EQ (tanhApprox (-z), -y);
        previous = y;
    }
    EXPECT_NEAR (tanhApprox (3.3e5f) / (3.3e5f / 28.0f), 1.0f, 1.0e-3f);
}

// The drive amount blends the filter output with tanhApprox(k y): the same
// ladder with and without drive differs exactly by that curve.
TEST (Filter, DriveBlendsInTheSaturationCurve)
{
    struct Case { float drive; double clean, saturated; };
    const Case cases[] = {
        { 0.0f, 1.0, 0.0 },
        { 0.01f, 1.0, 0.0 },       // 0.01 and below leave the output untouched
        { -1.0f, 1.0, 0.0 },
        { 0.5f, 0.5, 0.5 },
        { 1.0f, 0.0, 1.0 },
    };

    const auto input = noise (2000, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drive);
        LadderFilter clean, driven;
        configure (clean, 48000.0, 3000.0, 0.5);
        configure (driven, 48000.0, 3000.0, 0.5, c.drive);

        for (double x : input)
        {
            const double y = clean.processSample (x);
            const double expected = c.clean * y + c.saturated * (double) tanhApprox (3.5f * (float) y);
            ASSERT_EQ (driven.processSample (x), expected);
        }
    }

    // Above 1 the drive scales the signal before the curve.
    LadderFilter clean, driven;
    configure (clean, 48000.0, 3000.0, 0.5);
    configure (driven, 48000.0, 3000.0, 0.5, 2.0f);
    for (double x : input)
        ASSERT_EQ (driven.processSample (x), (double) tanhApprox (3.5f * (float) (clean.processSample (x) * 2.0)));
}

// Every model limits the cutoff to 20..20,000 Hz and below 0.4775 times the
// sample rate, where the prewarp would reach its pole; at 44.1 kHz and above the
// 20 kHz limit is the lower one, so nothing changes there.
TEST (Filter, WorkingCutoffIsLimitedToTheAudibleRangeAndTheRatesCeiling)
{
    struct Case { double sampleRate, cutoff, expected; };
    const Case cases[] = {
        { 48000.0, 25000.0, 20000.0 },
        { 48000.0, 5.0, 20.0 },
        { 48000.0, 1000.0, 1000.0 },
        { 44100.0, 20000.0, 20000.0 },
        { 384000.0, 1.0e9, 20000.0 },
        { 32000.0, 20000.0, 0.4775 * 32000.0 },
        { 22050.0, 20000.0, 0.4775 * 22050.0 },
        { 1234.5678, 1000.0, 0.4775 * 1234.5678 },
        { 1234.5678, 5.0, 20.0 },
        { 20.0, 5.0, 0.4775 * 20.0 },   // the ceiling wins over the 20 Hz floor
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz at " << c.sampleRate << " Hz");
        LadderFilter ladder;
        Korg35Filter korg35;
        DiodeFilter diode;
        KrgMultiFilter multi;
        for (Filter* filter : { (Filter*) &ladder, (Filter*) &korg35, (Filter*) &diode, (Filter*) &multi })
        {
            configure (*filter, c.sampleRate, c.cutoff, 0.5);
            EXPECT_EQ (filter->getCurrentCutoff(), c.expected);
        }
    }
}

TEST (Filter, ResetClearsTheStateButKeepsTheCoefficients)
{
    LadderFilter filter;
    configure (filter, 48000.0, 500.0, 0.8);
    const auto input = noise (500, 1.0);
    const auto first = render (filter, input);

    filter.reset();
    filter.setCutoff (5000.0);   // not applied: no updateCutoff
    EXPECT_EQ (render (filter, input), first);
}

TEST (Filter, LadderIsSilentUntilItsFirstCoefficientComputation)
{
    LadderFilter filter;
    filter.setSampleRate (48000.0);
    for (double x : noise (100, 1.0))
        ASSERT_EQ (filter.processSample (x), 0.0);
}

TEST (Filter, UnusableSampleRatesAreIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto input = noise (1000, 1.0);

    LadderFilter reference;
    configure (reference, 48000.0, 2000.0, 0.7);
    const auto expected = render (reference, input);

    for (double rate : { 0.0, -48000.0, nan, inf, -inf, 1.0e-320, 1.0e308 })
    {
        SCOPED_TRACE (rate);

        // Given after a usable rate, the filter keeps working at that rate.
        LadderFilter filter;
        filter.setSampleRate (48000.0);
        configure (filter, rate, 2000.0, 0.7);
        EXPECT_EQ (render (filter, input), expected);

        // Never given a usable rate, it computes nothing and stays silent.
        LadderFilter unprepared;
        configure (unprepared, rate, 2000.0, 0.7);
        for (double y : render (unprepared, input))
            ASSERT_EQ (y, 0.0);
    }
}

// NaN settings never reach the coefficients: the previous setting stays.
TEST (Filter, NaNSettingsKeepThePreviousOnes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto input = noise (1000, 1.0);

    using Factory = std::unique_ptr<Filter> (*)();
    const Factory factories[] = {
        [] { return std::unique_ptr<Filter> (new LadderFilter()); },
        [] { return std::unique_ptr<Filter> (new Korg35Filter()); },
        [] { return std::unique_ptr<Filter> (new DiodeFilter()); },
        [] { return std::unique_ptr<Filter> (new KrgMultiFilter()); },
    };

    for (size_t i = 0; i < std::size (factories); ++i)
    {
        SCOPED_TRACE (i);
        auto reference = factories[i]();
        configure (*reference, 48000.0, 2000.0, 0.7, 0.5f);
        reference->setMix (0.3);
        const auto expected = render (*reference, input);

        auto filter = factories[i]();
        configure (*filter, 48000.0, 2000.0, 0.7, 0.5f);
        filter->setMix (0.3);
        filter->setCutoff (nan);
        filter->setResonance (nan);
        filter->setDrive (std::numeric_limits<float>::quiet_NaN());
        filter->setDrive (std::numeric_limits<float>::infinity());
        filter->setMix (nan);
        filter->updateCutoff();
        EXPECT_EQ (filter->getCurrentCutoff(), 2000.0);
        EXPECT_EQ (render (*filter, input), expected);
    }
}
