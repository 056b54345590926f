#include "synth/FilterBank.h"
#include "synth/LadderFilter.h"
#include "synth/TwoPi.h"
#include "FilterTestHelpers.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <iostream>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace filter_test;

namespace
{
// A bank's pair as the bank sets it up: the same settings on both, the
// right one's coefficients copied from the left one's.
void setUpPair (LadderFilter (&pair)[2], int mode, double resonance, float drive, double cutoff)
{
    for (auto& filter : pair)
    {
        filter.setSampleRate (48000.0);
        filter.setMode (mode);
        filter.setResonance (resonance);
        filter.setDrive (drive);
    }
    pair[0].setCutoff (cutoff);
    pair[0].updateCutoff();
    pair[1].copyCoefficientsFrom (pair[0]);
}
} // namespace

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

// The engine runs the ladder in state-space form, both channels side by side.
// Through the bank (types 1..6, no drive, no dry blend) each channel must
// follow the direct form, four stages in series, run on its own input with its
// own state, to within rounding: every mode, resonance from none to beyond the
// limit, held and moving cutoffs. The per-channel calls give the stereo call's
// numbers bit for bit. A non-finite input silences that sample of that channel
// only and restarts its filter from rest.
TEST (LadderFilter, StateSpaceFormFollowsTheDirectFormOnEachChannel)
{
    struct Case
    {
        int type;
        float resonance;     // the bank's 0..10
        bool movingCutoff;
        int nonFiniteSample; // -1: none
        int nonFiniteChannel;
    };

    const int modeOfType[] = { -1, LadderFilter::lowPass2, LadderFilter::lowPass4, LadderFilter::bandPass2,
                               LadderFilter::bandPass4, LadderFilter::highPass2, LadderFilter::highPass4 };
    std::vector<Case> cases;
    for (int type = 1; type <= 6; ++type)
        for (float resonance : { 0.0f, 2.5f, 6.0f, 10.0f, 14.0f })
            for (bool moving : { false, true })
                cases.push_back ({ type, resonance, moving, -1, 0 });
    cases.push_back ({ 2, 10.0f, true, 1234, 0 });
    cases.push_back ({ 5, 6.0f, false, 2345, 1 });

    const double rate = 48000.0;
    const int numSamples = 6000;
    std::mt19937 engine (11);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    std::vector<double> inputs[2] { std::vector<double> (numSamples), std::vector<double> (numSamples) };
    for (int n = 0; n < numSamples; ++n)
    {
        inputs[0][(size_t) n] = noise (engine);
        inputs[1][(size_t) n] = 0.7 * std::sin (n * 0.02) + (n % 500 < 250 ? 0.3 : -0.3);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << ", resonance " << c.resonance
                                         << (c.movingCutoff ? ", moving cutoff" : ", held cutoff")
                                         << ", non-finite at " << c.nonFiniteSample);
        FilterBank stereo, perChannel;
        stereo.prepare (512, rate);
        perChannel.prepare (512, rate);
        LadderState<double> reference[2] {};
        double peak[2] {}, largestError[2] {};

        for (int n = 0; n < numSamples; ++n)
        {
            const float modulation = c.movingCutoff ? 0.5f + 0.5f * (float) std::sin (n * 0.004) : 0.3f;
            for (auto* bank : { &stereo, &perChannel })
                bank->setParameters (c.type, modulation, 100.0f, c.resonance, 1.0f, 0.0f);

            const double cutoff = FilterBank::workingCutoff (100.0f, modulation);
            const double g = tanApprox (cutoff * twopi::exact * (1.0 / rate) * 0.5) * (2.0 * rate) * (1.0 / rate) * 0.5;
            const auto direct = LadderDirectForm::compute ({ g, 1.0 }, (double) (c.resonance * 0.2f) * LadderFilter::maximumResonance,
                                                           modeOfType[c.type]);

            double x[2] = { inputs[0][(size_t) n], inputs[1][(size_t) n] };
            if (n == c.nonFiniteSample)
                x[c.nonFiniteChannel] = std::numeric_limits<double>::quiet_NaN();

            double left = x[0], right = x[1];
            stereo.processStereo (left, right);
            const double y[2] = { left, right };

            for (int channel : { 0, 1 })
            {
                EXPECT_EQ (sameBits (perChannel.processSample (channel, x[channel]), y[channel]), true)
                    << "sample " << n << ", channel " << channel;

                if (n == c.nonFiniteSample && channel == c.nonFiniteChannel)
                {
                    EXPECT_EQ (y[channel], 0.0);
                    reference[channel] = {};
                    continue;
                }

                const double expected = direct.run (reference[channel], x[channel]);
                peak[channel] = std::max (peak[channel], std::abs (expected));
                largestError[channel] = std::max (largestError[channel], std::abs (y[channel] - expected));
            }
        }

        for (int channel : { 0, 1 })
        {
            EXPECT_GT (peak[channel], 0.01) << "channel " << channel;
            EXPECT_LE (largestError[channel], 1.0e-13 * peak[channel]) << "channel " << channel;
        }
    }
}

// A stretch of pairs, its states held side by side, must give bit for bit
// what the pair gives sample by sample (processPair, then the bank's dry mix, and a
// non-finite result silencing that sample and restarting that channel from
// rest). Cases: every mode, resonance from none to beyond the limit, no
// drive, a drive too small to count, part and full drive, a drive huge
// enough to take the saturation's large-input branch, a dry mix, a cutoff
// held or moving between stretches (as an envelope cuts them), stretches of
// one sample, odd lengths and lengths around the blocks that are checked
// for non-finite results, and a non-finite input on either channel.
TEST (LadderFilter, StretchOfPairsGivesThePerSamplePath)
{
    struct Case
    {
        int mode;
        double resonance;   // the filter's 0..2
        float drive, dryLevel;
        double inputScale;
        bool movingCutoff;
        int nonFiniteSample;   // -1: none
        int nonFiniteChannel;
    };

    std::vector<Case> cases;
    for (int mode = LadderFilter::lowPass4; mode <= LadderFilter::highPass2; ++mode)
        for (double resonance : { 0.0, 0.6, 1.0, 1.4 })
            cases.push_back ({ mode, resonance, 0.0f, 0.0f, 1.0, mode % 2 == 1, -1, 0 });
    for (float drive : { 0.005f, 0.6f, 1.0f, 1.3f })
        for (float dryLevel : { 0.0f, 0.3f })
            for (bool moving : { false, true })
                cases.push_back ({ LadderFilter::bandPass4, 0.8, drive, dryLevel, 1.0, moving, -1, 0 });
    cases.push_back ({ LadderFilter::lowPass4, 1.0, 1.3f, 0.0f, 3.0e6, false, -1, 0 });
    cases.push_back ({ LadderFilter::lowPass2, 0.5, 0.6f, 0.2f, 3.0e6, true, -1, 0 });
    for (int channel : { 0, 1 })
    {
        cases.push_back ({ LadderFilter::highPass4, 0.9, 0.0f, 0.0f, 1.0, false, 77, channel });
        cases.push_back ({ LadderFilter::lowPass4, 0.9, 0.7f, 0.4f, 1.0, true, 40, channel });
    }

    const int stretchLengths[] = { 1, 3, 4, 7, 31, 32, 33, 64, 97, 2, 5 };
    const int numSamples = 700;
    const auto leftInput = noise (numSamples, 1.0, 3), rightInput = noise (numSamples, 0.8, 4);

    auto setUp = [] (LadderFilter (&pair)[2], const Case& c, double cutoff) { setUpPair (pair, c.mode, c.resonance, c.drive, cutoff); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode
                                         << ", resonance " << c.resonance << ", drive " << c.drive << ", dry " << c.dryLevel
                                         << ", input scale " << c.inputScale << (c.movingCutoff ? ", moving" : ", held")
                                         << ", non-finite at " << c.nonFiniteSample << " on " << c.nonFiniteChannel);
        LadderFilter perSample[2], stretched[2];
        std::vector<float> samples[2] { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
        for (size_t i = 0; i < (size_t) numSamples; ++i)
        {
            samples[0][i] = (float) (leftInput[i] * c.inputScale);
            samples[1][i] = (float) (rightInput[i] * c.inputScale);
        }
        if (c.nonFiniteSample >= 0)
            samples[c.nonFiniteChannel][(size_t) c.nonFiniteSample] =
                c.nonFiniteChannel == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();

        std::vector<float> expected[2] { samples[0], samples[1] };
        for (int start = 0, s = 0; start < numSamples; ++s)
        {
            const int length = std::min (stretchLengths[(size_t) s % std::size (stretchLengths)], numSamples - start);
            const double cutoff = c.movingCutoff ? 300.0 + 40.0 * s : 1500.0;
            setUp (perSample, c, cutoff);
            setUp (stretched, c, cutoff);

            for (int i = start; i < start + length; ++i)
            {
                const double input[2] = { expected[0][(size_t) i], expected[1][(size_t) i] };
                double output[2] = { input[0], input[1] };
                LadderFilter::processPair (perSample[0], perSample[1], output[0], output[1]);
                for (int channel : { 0, 1 })
                {
                    double y = output[channel];
                    if (c.dryLevel > 0.0f)
                        y = (double) ((float) input[channel] * c.dryLevel) + (double) ((float) y * (1.0f - c.dryLevel));
                    if (! std::isfinite (y))
                    {
                        perSample[channel].reset();
                        y = 0.0;
                    }
                    expected[channel][(size_t) i] = (float) y;
                }
            }

            LadderFilter::processPairRun (stretched[0], stretched[1], samples[0].data() + start, samples[1].data() + start,
                                          length, c.dryLevel);
            start += length;
        }

        for (int channel : { 0, 1 })
        {
            for (size_t i = 0; i < (size_t) numSamples; ++i)
            {
                ASSERT_TRUE (sameBits (samples[channel][i], expected[channel][i]))
                    << "channel " << channel << ", sample " << i << ": " << samples[channel][i] << " instead of "
                    << expected[channel][i];
            }
        }

        if (c.nonFiniteSample >= 0)
            EXPECT_EQ (samples[c.nonFiniteChannel][(size_t) c.nonFiniteSample], 0.0f);
    }
}

// Two pairs (two voices' filters) run together in one loop give what each
// gives on its own (processPairRun), bit for bit, in registers of two lanes
// and of four: pairs with their own modes, resonances, drives and dry mixes,
// one cutoff moving between stretches while the other holds, drives of one
// kind or of two (which run apart), a large input (the saturation's other
// branch) and a non-finite input on one channel of one pair, over stretches
// of one sample, odd lengths and lengths around the checked blocks.
TEST (LadderFilter, TwoPairsTogetherGiveEachPairAlone)
{
    struct PairSetting
    {
        int mode;
        double resonance;
        float drive, dryLevel;
        double inputScale;
        bool movingCutoff;
        int nonFiniteSample;   // -1: none
        int nonFiniteChannel;
    };

    struct Case
    {
        PairSetting first, second;
    };

    const Case cases[] = {
        { { LadderFilter::lowPass4, 0.8, 0.0f, 0.0f, 1.0, false, -1, 0 }, { LadderFilter::lowPass4, 0.8, 0.0f, 0.0f, 1.0, false, -1, 0 } },
        { { LadderFilter::lowPass2, 1.4, 0.0f, 0.0f, 1.0, true, -1, 0 }, { LadderFilter::highPass4, 0.2, 0.0f, 0.0f, 1.0, false, -1, 0 } },
        { { LadderFilter::bandPass4, 1.0, 0.0f, 0.3f, 1.0, false, -1, 0 }, { LadderFilter::bandPass2, 0.6, 0.0f, 0.7f, 1.0, true, -1, 0 } },
        { { LadderFilter::highPass2, 0.9, 0.3f, 0.0f, 1.0, true, -1, 0 }, { LadderFilter::lowPass4, 1.2, 0.8f, 0.0f, 1.0, false, -1, 0 } },
        { { LadderFilter::lowPass4, 1.0, 0.6f, 0.2f, 3.0e6, false, -1, 0 }, { LadderFilter::bandPass4, 0.5, 0.9f, 0.5f, 1.0, true, -1, 0 } },
        { { LadderFilter::lowPass4, 1.0, 1.0f, 0.0f, 1.0, true, -1, 0 }, { LadderFilter::highPass4, 0.7, 1.3f, 0.0f, 3.0e6, false, -1, 0 } },
        { { LadderFilter::lowPass2, 0.4, 1.0f, 0.4f, 1.0, false, -1, 0 }, { LadderFilter::bandPass2, 1.1, 1.3f, 0.1f, 1.0, true, -1, 0 } },
        { { LadderFilter::lowPass4, 0.9, 0.0f, 0.0f, 1.0, false, 77, 1 }, { LadderFilter::lowPass4, 0.9, 0.0f, 0.0f, 1.0, true, -1, 0 } },
        { { LadderFilter::highPass4, 0.9, 0.7f, 0.4f, 1.0, true, -1, 0 }, { LadderFilter::lowPass4, 0.9, 0.7f, 0.4f, 1.0, false, 40, 0 } },
        { { LadderFilter::lowPass4, 0.9, 0.5f, 0.0f, 1.0, false, -1, 0 }, { LadderFilter::lowPass4, 0.9, 1.2f, 0.0f, 1.0, false, -1, 0 } },
        { { LadderFilter::lowPass4, 0.9, 0.0f, 0.0f, 1.0, false, -1, 0 }, { LadderFilter::lowPass4, 0.9, 0.0f, 0.6f, 1.0, true, -1, 0 } },
    };

    const int stretchLengths[] = { 1, 3, 4, 7, 31, 32, 33, 64, 97, 2, 5 };
    const int numSamples = 700;
    const std::vector<double> inputs[4] { noise (numSamples, 1.0, 3), noise (numSamples, 0.8, 4), noise (numSamples, 0.9, 5),
                                          noise (numSamples, 0.7, 6) };

    auto setUp = [] (LadderFilter (&pair)[2], const PairSetting& p, double cutoff) { setUpPair (pair, p.mode, p.resonance, p.drive, cutoff); };

    auto samplesOf = [&] (const PairSetting& p, size_t firstInput)
    {
        std::array<std::vector<float>, 2> samples;
        for (size_t channel = 0; channel < 2; ++channel)
        {
            samples[channel].resize ((size_t) numSamples);
            for (size_t i = 0; i < (size_t) numSamples; ++i)
                samples[channel][i] = (float) (inputs[firstInput + channel][i] * p.inputScale);
        }
        if (p.nonFiniteSample >= 0)
            samples[(size_t) p.nonFiniteChannel][(size_t) p.nonFiniteSample] = std::numeric_limits<float>::quiet_NaN();
        return samples;
    };

    for (bool wide : { false, true })
    {
        if (wide && ! LadderFilter::wideLanesAvailable())
            continue;
        LadderFilter::allowWideLanes (wide);

        for (size_t n = 0; n < std::size (cases); ++n)
        {
            const auto& c = cases[n];
            SCOPED_TRACE (testing::Message() << "case " << n << (wide ? ", four lanes" : ", two lanes"));
            LadderFilter aloneFirst[2], aloneSecond[2], togetherFirst[2], togetherSecond[2];
            auto expectedFirst = samplesOf (c.first, 0), expectedSecond = samplesOf (c.second, 2);
            auto actualFirst = expectedFirst, actualSecond = expectedSecond;

            for (int start = 0, s = 0; start < numSamples; ++s)
            {
                const int length = std::min (stretchLengths[(size_t) s % std::size (stretchLengths)], numSamples - start);
                const double firstCutoff = c.first.movingCutoff ? 300.0 + 40.0 * s : 1500.0;
                const double secondCutoff = c.second.movingCutoff ? 200.0 + 55.0 * s : 2500.0;
                setUp (aloneFirst, c.first, firstCutoff);
                setUp (togetherFirst, c.first, firstCutoff);
                setUp (aloneSecond, c.second, secondCutoff);
                setUp (togetherSecond, c.second, secondCutoff);

                const auto at = (size_t) start;
                LadderFilter::processPairRun (aloneFirst[0], aloneFirst[1], expectedFirst[0].data() + at, expectedFirst[1].data() + at,
                                              length, c.first.dryLevel);
                LadderFilter::processPairRun (aloneSecond[0], aloneSecond[1], expectedSecond[0].data() + at,
                                              expectedSecond[1].data() + at, length, c.second.dryLevel);
                LadderFilter::processTwoPairRuns (
                    { togetherFirst[0], togetherFirst[1], actualFirst[0].data() + at, actualFirst[1].data() + at, c.first.dryLevel },
                    { togetherSecond[0], togetherSecond[1], actualSecond[0].data() + at, actualSecond[1].data() + at, c.second.dryLevel },
                    length);
                start += length;
            }

            for (size_t channel = 0; channel < 2; ++channel)
            {
                for (size_t i = 0; i < (size_t) numSamples; ++i)
                {
                    ASSERT_TRUE (sameBits (actualFirst[channel][i], expectedFirst[channel][i]))
                        << "first pair, channel " << channel << ", sample " << i << ": " << actualFirst[channel][i] << " instead of "
                        << expectedFirst[channel][i];
                    ASSERT_TRUE (sameBits (actualSecond[channel][i], expectedSecond[channel][i]))
                        << "second pair, channel " << channel << ", sample " << i << ": " << actualSecond[channel][i]
                        << " instead of " << expectedSecond[channel][i];
                }
            }
        }
    }
    LadderFilter::allowWideLanes (true);
}
