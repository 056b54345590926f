/*
 * Checks the Korg-35 model by its output alone: level at DC, gain at chosen frequencies, ringing
 * after an impulse and the moment a new resonance takes effect. A filter starts as a low-pass, and
 * setLowPass (false) turns it into the high-pass. Expected values come either from the transfer
 * functions or from a second filter fed the same noise, where the outputs must match exactly.
 */
#include "synth/Korg35Filter.h"
#include "FilterTestHelpers.h"

#include <complex>
#include <gtest/gtest.h>

using namespace filter_test;

// At DC s is 0, so the low-pass gain is 1 / 1 whatever K is, and the factor s takes the high-pass
// to 0.
TEST (Korg35Filter, LowPassPassesDcAtUnityForEveryResonance)
{
    for (double r : { 0.0, 0.25, 0.5, 0.9, 1.0, 2.0 })
    {
        SCOPED_TRACE (r);
        Korg35Filter lowPass, highPass;
        configure (lowPass, 48000.0, 1000.0, r);
        highPass.setLowPass (false);
        configure (highPass, 48000.0, 1000.0, r);

        EXPECT_NEAR (settledDcLevel (lowPass), 1.0, 1.0e-9);
        EXPECT_NEAR (settledDcLevel (highPass), 0.0, 1.0e-9);
    }
}

// With s = j tan(pi f / fs) / g the low-pass network is 1 / (s^2 + (2 - K) s + 1)
// and the high-pass network s (s + 1) / (s^2 + (2 - K) s + 1): the resonant peak
// of 1 / (2 - K) sits at the cutoff.
TEST (Korg35Filter, ResponsesFollowTheNetworksTransferFunctions)
{
    const int sampleRate = 48000;
    const double cutoff = 1000.0;
    // Prewarped cutoff, about 0.0655 here; dividing by it puts s at j when the frequency equals
    // the cutoff.
    const double g = tanApprox (cutoff * 6.283185306 / sampleRate * 0.5);

    for (double r : { 0.0, 0.5, 1.0 })
    {
        for (double frequency : { 100.0, 700.0, 1000.0, 2000.0, 5000.0, 15000.0 })
        {
            SCOPED_TRACE (testing::Message() << "r " << r << ", " << frequency << " Hz");
            // r = 1 gives K = 1.96, so the low-pass peak is 1 / 0.04 = 25, about 28 dB.
            const double K = r * 1.95 + 0.01;
            const std::complex<double> s (0.0, std::tan (pi * frequency / sampleRate) / g);
            const auto denominator = s * s + (2.0 - K) * s + 1.0;

            // New filters for each frequency, so no ringing from the last tone leaks into the
            // measurement.
            Korg35Filter lowPass, highPass;
            configure (lowPass, sampleRate, cutoff, r);
            highPass.setLowPass (false);
            configure (highPass, sampleRate, cutoff, r);

            EXPECT_NEAR (gainInDecibels (lowPass, frequency, sampleRate),
                         20.0 * std::log10 (std::abs (1.0 / denominator)), 0.01);
            EXPECT_NEAR (gainInDecibels (highPass, frequency, sampleRate),
                         20.0 * std::log10 (std::abs (s * (s + 1.0) / denominator)), 0.01);
        }
    }
}

// K' is limited to 1.96 (r = 1): r = 2 sounds exactly the same, and there an
// impulse rings for thousands of samples but still dies away.
TEST (Korg35Filter, FullResonanceRingsLongButDecays)
{
    const auto input = noise (3000, 1.0);
    Korg35Filter atLimit, beyond;
    configure (atLimit, 48000.0, 1000.0, 1.0);
    configure (beyond, 48000.0, 1000.0, 2.0);
    EXPECT_EQ (render (beyond, input), render (atLimit, input));

    Korg35Filter filter;
    configure (filter, 48000.0, 1000.0, 2.0);
    // The filter is captured by reference, so each call carries on from the state the last one
    // left.
    auto peakOver = [&filter] (int numSamples, double firstInput)
    {
        double peak = 0.0;
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (filter.processSample (i == 0 ? firstInput : 0.0)));
        return peak;
    };

    const double start = peakOver (100, 1.0);
    // Run only to advance the filter; the peak is dropped.
    peakOver (1900, 0.0);
    EXPECT_GT (peakOver (100, 0.0), start * 1.0e-3);   // 2000 samples on, still ringing
    peakOver (30000, 0.0);
    EXPECT_LT (peakOver (1000, 0.0), start * 1.0e-9);
}

TEST (Korg35Filter, ResonanceChangeWaitsForTheNextCoefficientUpdate)
{
    const auto input = noise (500, 1.0);
    Korg35Filter filter, lowResonance, highResonance;
    configure (filter, 48000.0, 1500.0, 0.2);
    configure (lowResonance, 48000.0, 1500.0, 0.2);
    configure (highResonance, 48000.0, 1500.0, 0.9);

    filter.setResonance (0.9);
    EXPECT_EQ (render (filter, input), render (lowResonance, input));

    // Clears the state left by the first render, since highResonance starts from silence.
    filter.reset();
    filter.updateCutoff();
    EXPECT_EQ (render (filter, input), render (highResonance, input));
}
