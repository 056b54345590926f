#include "synth/LadderFilter.h"
#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

using namespace filter_test;

// Held input of 1.0, cutoff 1 kHz at 48 kHz. The low-pass modes pass DC (the
// resonance, limited to K = 3.88, pulls the level down to about 0.951), every
// band-pass and high-pass mode settles at 0.
TEST (LadderFilter, HeldInputSettlesAtEachModesDcLevel)
{
    struct Case { int mode; double r; double expected; double tolerance; };
    const Case cases[] = {
        { LadderFilter::lowPass4, 0.0, 1.0, 1.0e-9 },
        { LadderFilter::lowPass4, 1.0, 0.951, 5.0e-4 },
        { LadderFilter::lowPass2, 0.0, 1.0, 1.0e-9 },
        { LadderFilter::lowPass2, 1.0, 0.951, 5.0e-4 },
        { LadderFilter::bandPass4, 1.0, 0.0, 1.0e-9 },
        { LadderFilter::bandPass2, 1.0, 0.0, 1.0e-9 },
        { LadderFilter::highPass4, 0.0, 0.0, 1.0e-9 },
        { LadderFilter::highPass4, 1.0, 0.0, 1.0e-9 },
        { LadderFilter::highPass2, 1.0, 0.0, 1.0e-9 },
        { 17, 1.0, 0.951, 5.0e-4 },   // unknown modes act as four-pole low-pass
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", r " << c.r);
        LadderFilter filter;
        filter.setMode (c.mode);
        configure (filter, 48000.0, 1000.0, c.r);
        EXPECT_NEAR (settledDcLevel (filter), c.expected, c.tolerance);
    }
}

// Without resonance the ladder is four prewarped trapezoidal one-poles in
// series: |H| = (1 + (tan(pi f / fs) / g)^2)^-2 with g = tanApprox(pi fc / fs),
// which is -12.04 dB exactly at the cutoff.
TEST (LadderFilter, WithoutResonanceItRespondsAsFourOnePoles)
{
    const int sampleRate = 48000;
    const double cutoff = 1000.0;
    const double g = tanApprox (pi * cutoff / sampleRate);

    for (double frequency : { 100.0, 500.0, 1000.0, 2000.0, 5000.0, 15000.0 })
    {
        SCOPED_TRACE (frequency);
        LadderFilter filter;
        configure (filter, sampleRate, cutoff, 0.0);

        const double w = std::tan (pi * frequency / sampleRate) / g;
        const double expected = -40.0 * std::log10 (1.0 + w * w);
        EXPECT_NEAR (gainInDecibels (filter, frequency, sampleRate), expected, 0.01);
    }

    LadderFilter filter;
    configure (filter, sampleRate, cutoff, 0.0);
    EXPECT_NEAR (gainInDecibels (filter, cutoff, sampleRate), -12.04, 0.01);
}

// All four stages share one feedback weight, so even at K = 3.88 the loop is
// damped at low cutoffs: the impulse response dies out fast and does not ring.
TEST (LadderFilter, FullResonanceAtLowCutoffDoesNotRing)
{
    LadderFilter filter;
    configure (filter, 48000.0, 1000.0, 1.0);

    std::vector<double> response;
    for (int i = 0; i < 1000; ++i)
        response.push_back (filter.processSample (i == 0 ? 1.0 : 0.0));

    // Peaks of the lobes between sign changes: a ringing filter would show
    // lobes of similar size; here each is a thousandth of the one before or less.
    std::vector<double> lobePeaks { 0.0 };
    for (size_t i = 0; i < response.size(); ++i)
    {
        if (i > 0 && (response[i - 1] > 0.0) != (response[i] > 0.0))
            lobePeaks.push_back (0.0);
        lobePeaks.back() = std::max (lobePeaks.back(), std::abs (response[i]));
    }

    for (size_t i = 1; i < lobePeaks.size(); ++i)
        EXPECT_LT (lobePeaks[i], lobePeaks[i - 1] * 1.0e-3) << "lobe " << i;

    for (size_t i = 200; i < response.size(); ++i)
        ASSERT_LT (std::abs (response[i]), lobePeaks[0] * 1.0e-6) << "sample " << i;
}

TEST (LadderFilter, ResonanceAboveTheLimitActsAsTheLimit)
{
    const auto input = noise (3000, 1.0);

    LadderFilter atLimit, beyond;
    configure (atLimit, 48000.0, 800.0, 1.0);
    configure (beyond, 48000.0, 800.0, 2.0);   // K = 7.76
    EXPECT_EQ (render (beyond, input), render (atLimit, input));
}

// A new mode applies at the next updateCutoff although the cutoff and the
// resonance stay put (the bank switches types that way), and going back works
// the same way.
TEST (LadderFilter, ModeChangeAppliesWithTheNextUpdateAlone)
{
    LadderFilter filter;
    configure (filter, 48000.0, 1000.0, 0.0);

    for (const auto& [mode, dcLevel] : { std::pair { LadderFilter::highPass4, 0.0 }, std::pair { LadderFilter::lowPass4, 1.0 } })
    {
        filter.setMode (mode);
        filter.setResonance (0.0);
        filter.updateCutoff();
        EXPECT_NEAR (settledDcLevel (filter), dcLevel, 1.0e-9) << "mode " << mode;
    }
}
