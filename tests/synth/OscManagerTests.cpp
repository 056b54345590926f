#include "synth/OscManager.h"

#include "GoldenOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
constexpr double oscTestRate = 44100.0;
constexpr double twoPi = 6.283185307179586;

struct Oscillator : OscManager
{
    // Starts at phase 0 with a fixed noise seed; 441 Hz gives exactly 100 samples a cycle.
    explicit Oscillator (int type, double hz = 441.0, double rate = oscTestRate)
    {
        setWaveType (type);
        prepareToPlay (rate);
        setFrequency (hz);
        randomPhase = false;
        resetPhase();
        setRandomSeed (42);
    }

    std::vector<float> render (int count)
    {
        std::vector<float> samples (static_cast<size_t> (count));
        for (auto& s : samples)
            s = getNextSample();
        return samples;
    }
};

// Amplitude of the component at an integer frequency, over a whole number of seconds.
double amplitudeAt (const std::vector<float>& samples, double frequency)
{
    std::complex<double> sum;
    const double step = twoPi * frequency / oscTestRate;
    for (size_t n = 0; n < samples.size(); ++n)
        sum += static_cast<double> (samples[n]) * std::polar (1.0, -step * static_cast<double> (n));
    return 2.0 * std::abs (sum) / static_cast<double> (samples.size());
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}
} // namespace

TEST (OscManager, StartsAsTheSawAndMapsWaveTypesToGenerators)
{
    OscManager fresh;
    EXPECT_EQ (fresh.getWaveType(), 1);
    EXPECT_EQ (fresh.getShape(), 1);
    EXPECT_EQ (fresh.getFrequency(), 440.0);
    EXPECT_EQ (fresh.getShapeAmount(), 0.5);
    EXPECT_EQ (fresh.getSkew(), 0.5);
    EXPECT_TRUE (fresh.randomPhase);
    EXPECT_EQ (fresh.pitchBendRange, 2.0f);

    // "Saw-Square" runs generator 7 and "Noise" generator 6; out-of-range types are
    // stored but keep the generator.
    struct Case { int waveType; int shape; };
    const Case cases[] = { { 0, 8 }, { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 5, 4 }, { 6, 5 }, { 7, 7 }, { 8, 6 }, { 9, 6 }, { -1, 6 } };
    OscManager osc;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waveType);
        osc.setWaveType (c.waveType);
        EXPECT_EQ (osc.getWaveType(), c.waveType);
        EXPECT_EQ (osc.getShape(), c.shape);
    }

    osc.pitchBendRange = 12.0f;
    EXPECT_EQ (osc.pitchBendRange, 12.0f);
}

TEST (OscManager, OffIsSilentWhileThePhaseRunsOn)
{
    Oscillator switched (OscManager::off);
    Oscillator reference (OscManager::sine);

    for (float s : switched.render (137))
        ASSERT_EQ (s, 0.0f);
    reference.render (137);
    EXPECT_EQ (switched.getPhase(), reference.getPhase());

    switched.setWaveType (OscManager::sine);
    EXPECT_EQ (switched.render (300), reference.render (300));
}

TEST (OscManager, EdgesSitMidStepAndTheSawFallsLinearly)
{
    struct Case { int waveType; double amount; };
    const Case cases[] = { { OscManager::sine, 0.5 }, { OscManager::saw, 0.5 }, { OscManager::square, 0.5 },
                           { OscManager::sawSquare, 0.3 }, { OscManager::pulsewidth, 0.4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waveType);
        Oscillator osc (c.waveType);
        osc.setShapeAmount (c.amount);
        EXPECT_EQ (osc.getNextSample(), 0.0f);
    }

    // Away from the step the saw falls 1/100 per sample from +0.5 to −0.5; the
    // samples next to the step are softened.
    Oscillator saw (OscManager::saw);
    const auto samples = saw.render (300);
    for (int k = 1; k <= 98; ++k)
        for (int cycle = 0; cycle < 3; ++cycle)
        {
            SCOPED_TRACE (testing::Message() << "sample " << k << " of cycle " << cycle);
            EXPECT_NEAR (samples[static_cast<size_t> (cycle * 100 + k)], 0.5 - 0.01 * k, 1.0e-6);
        }
}

TEST (OscManager, SquareAt441HzHolds49SamplesBetweenOneSampleEdges)
{
    Oscillator osc (OscManager::square);
    const auto samples = osc.render (100 * 50);

    for (int cycle = 0; cycle < 50; ++cycle)
        for (int half = 0; half < 2; ++half)
        {
            SCOPED_TRACE (testing::Message() << "cycle " << cycle << " half " << half);
            const size_t edge = static_cast<size_t> (cycle * 100 + half * 50);
            EXPECT_LT (std::abs (samples[edge]), 0.5f);
            const float level = half == 0 ? 0.5f : -0.5f;
            for (size_t i = edge + 1; i < edge + 50; ++i)
                ASSERT_EQ (samples[i], level) << "sample " << i;
        }
}

TEST (OscManager, PulseEdgesNeverOvershootTheirLevels)
{
    // Frequencies that divide the sample rate land samples right on the falling edge
    // cycle after cycle; the edge sample must lie between the two levels, never at
    // twice the height.
    struct Case { int waveType; double amount; };
    const Case cases[] = { { OscManager::square, 0.5 }, { OscManager::pulsewidth, 0.3 }, { OscManager::pulsewidth, 0.5 },
                           { OscManager::sawSquare, 1.0 } };
    for (const auto& c : cases)
        for (double hz : { 100.0, 147.0, 441.0, 882.0, 2205.0, 4410.0, 11025.0, 440.0, 1234.5 })
        {
            SCOPED_TRACE (testing::Message() << "wave " << c.waveType << " amount " << c.amount << " at " << hz << " Hz");
            Oscillator osc (c.waveType, hz);
            osc.setShapeAmount (c.amount);
            for (float s : osc.render (44100))
                ASSERT_LE (std::abs (s), 0.5f);
        }
}

TEST (OscManager, SawSpectrumHasItsEnergyAtTheHarmonicsWithAliasesFarBelow)
{
    // One second of a 1 kHz saw at 44.1 kHz: harmonics fall on multiples of 1 kHz and
    // everything folded back from above 22.05 kHz on odd multiples of 100 Hz, so each
    // component is measured without leakage.
    Oscillator osc (OscManager::saw, 1000.0);
    const auto samples = osc.render (static_cast<int> (oscTestRate));

    const double fundamental = amplitudeAt (samples, 1000.0);
    EXPECT_NEAR (fundamental, 0.5 * 2.0 / juce::MathConstants<double>::pi, 0.002);

    double harmonicPower = 0.0;
    for (int k = 1; k <= 22; ++k)
    {
        const double amplitude = amplitudeAt (samples, 1000.0 * k);
        harmonicPower += amplitude * amplitude / 2.0;
        if (k <= 5)
        {
            SCOPED_TRACE (k);
            EXPECT_NEAR (decibels (amplitude * k / fundamental), 0.0, 0.5);   // a saw's 1/k series
        }
    }
    const double totalPower = std::inner_product (samples.begin(), samples.end(), samples.begin(), 0.0) / static_cast<double> (samples.size());
    EXPECT_GT (harmonicPower / totalPower, 0.999);

    // Two-sample edge correction leaves the aliases of harmonics 23 … 27 (landing at
    // 17 … 22 kHz) 36 … 40 dB down; everything below that lies deeper still. A naive
    // saw has aliases about 33 dB down right down to 100 Hz.
    for (int frequency = 100; frequency < 22050; frequency += 100)
    {
        if (frequency % 1000 == 0)
            continue;
        SCOPED_TRACE (frequency);
        const double level = decibels (amplitudeAt (samples, frequency) / fundamental);
        EXPECT_LT (level, frequency < 17000 ? -40.0 : -35.0);
    }
}

TEST (OscManager, PulsewidthCommitsANewWidthAtItsFallingEdge)
{
    // Amounts 0 and 1 never reach a falling edge, so they stay pending and unclamped.
    for (double amount : { 0.0, 1.0 })
    {
        SCOPED_TRACE (amount);
        Oscillator osc (OscManager::pulsewidth);
        osc.render (37);
        osc.setShapeAmount (amount);
        const float level = amount == 0.0 ? -0.5f : 0.5f;
        for (float s : osc.render (1000))
            ASSERT_EQ (s, level);
        EXPECT_EQ (osc.getShapeAmount(), amount);
    }

    // At 44.1 Hz a cycle lasts 1000 samples and the phase passes 0.005 of it at
    // sample 5: width 0.005 is in use until then, 0.01 from there on (so every
    // cycle is high for 10 samples).
    Oscillator narrow (OscManager::pulsewidth, 44.1);
    narrow.setShapeAmount (0.005);
    std::vector<float> samples;
    for (int i = 0; i < 2000; ++i)
    {
        samples.push_back (narrow.getNextSample());
        EXPECT_EQ (narrow.getShapeAmount(), i < 5 ? 0.005 : static_cast<double> (0.01f)) << "sample " << i;
    }
    for (long from : { 0L, 1000L })
        EXPECT_EQ (std::count_if (samples.begin() + from, samples.begin() + from + 1000, [] (float s) { return s > 0.0f; }), 10);

    // An ordinary width sets the duty cycle.
    Oscillator quarter (OscManager::pulsewidth);
    quarter.setShapeAmount (0.25);
    const auto pulse = quarter.render (100 * 20);
    EXPECT_EQ (std::count_if (pulse.begin(), pulse.end(), [] (float s) { return s > 0.25f; }), 20 * 24);
    EXPECT_EQ (std::count_if (pulse.begin(), pulse.end(), [] (float s) { return s < -0.25f; }), 20 * 74);
}

TEST (OscManager, TriangleClampsItsWidthAndIsSymmetricAtHalfWidth)
{
    Oscillator zero (OscManager::triangle);
    Oscillator least (OscManager::triangle);
    zero.setShapeAmount (0.0);
    least.setShapeAmount (0.01);
    EXPECT_EQ (zero.render (500), least.render (500));
    EXPECT_EQ (zero.getShapeAmount(), 0.01);

    Oscillator half (OscManager::triangle);
    half.render (100 * 200);   // let the integrator settle
    const auto cycle = half.render (100);
    const auto [low, high] = std::minmax_element (cycle.begin(), cycle.end());
    EXPECT_NEAR (*high, -*low, 1.0e-3);
    EXPECT_GT (*high, 0.05f);
    EXPECT_NEAR (std::accumulate (cycle.begin(), cycle.end(), 0.0), 0.0, 0.05);
    EXPECT_NEAR (static_cast<double> (high - cycle.begin()), 50.0, 1.0);   // rises through the high half, peaks at the fall
}

TEST (OscManager, VariableSineFallsForTheSkewOfTheCycleThenRises)
{
    struct Case { double amount; long lowestAt; };
    const Case cases[] = { { 0.0, 30 }, { 0.5, 50 }, { 1.0, 70 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        Oscillator osc (OscManager::variableSine);
        osc.setShapeAmount (c.amount);
        const auto cycle = osc.render (100);
        EXPECT_EQ (cycle[0], 0.5f);
        EXPECT_EQ (std::min_element (cycle.begin(), cycle.end()) - cycle.begin(), c.lowestAt);
        EXPECT_NEAR (*std::min_element (cycle.begin(), cycle.end()), -0.5f, 1.0e-6);
    }

    // The split point follows the amount only while the variable sine is selected.
    Oscillator osc (OscManager::saw);
    osc.setShapeAmount (1.0);
    osc.getNextSample();
    EXPECT_EQ (osc.getSkew(), 0.5);
    osc.setWaveType (OscManager::variableSine);
    osc.getNextSample();
    EXPECT_EQ (osc.getSkew(), 0.5);
    osc.setShapeAmount (0.0);
    osc.getNextSample();
    EXPECT_EQ (osc.getSkew(), 0.3);
}

TEST (OscManager, SawSquareBlendsTheTwoWavesByTheAmount)
{
    Oscillator saw (OscManager::saw);
    Oscillator square (OscManager::square);
    const auto sawSamples = saw.render (250);
    const auto squareSamples = square.render (250);

    for (double amount : { 0.0, 0.3, 1.0 })
    {
        SCOPED_TRACE (amount);
        Oscillator blend (OscManager::sawSquare);
        blend.setShapeAmount (amount);
        const auto samples = blend.render (250);
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_NEAR (samples[i], amount * squareSamples[i] + (1.0 - amount) * sawSamples[i], 1.0e-6);
    }
}

TEST (OscManager, NoiseColourRunsFromWhiteToARandomWalk)
{
    struct Case { double amount; double peakAtMost; double minCorrelation; double maxCorrelation; };
    const Case cases[] = {
        { 0.0, 0.5, -0.02, 0.02 },   // white: uncorrelated, peak 0.5
        { 1.0, 1.0, 0.99, 1.0 },     // walk ÷ 16 × 0.5, accumulator within ±32
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        Oscillator osc (OscManager::noise);
        osc.setShapeAmount (c.amount);
        const auto samples = osc.render (200000);

        double mean = 0.0, peak = 0.0;
        for (float s : samples)
        {
            mean += s / static_cast<double> (samples.size());
            peak = std::max (peak, static_cast<double> (std::abs (s)));
        }
        double lagged = 0.0, power = 0.0;
        for (size_t i = 1; i < samples.size(); ++i)
        {
            lagged += (samples[i] - mean) * (samples[i - 1] - mean);
            power += (samples[i] - mean) * (samples[i] - mean);
        }
        EXPECT_LE (peak, c.peakAtMost);
        EXPECT_GT (peak, 0.45 * c.peakAtMost);
        EXPECT_GE (lagged / power, c.minCorrelation);
        EXPECT_LE (lagged / power, c.maxCorrelation);
    }
}

TEST (OscManager, ResetPhaseStartsAtZeroOrAnywhereBelowAboutSixPointTwoRadians)
{
    OscManager osc;
    osc.prepareToPlay (oscTestRate);
    osc.randomPhase = false;
    osc.getNextSample();
    osc.resetPhase();
    EXPECT_EQ (osc.getPhase(), 0.0);

    std::srand (7);
    osc.randomPhase = true;
    std::vector<double> starts;
    for (int i = 0; i < 5000; ++i)
    {
        osc.resetPhase();
        starts.push_back (osc.getPhase());
    }
    const auto [low, high] = std::minmax_element (starts.begin(), starts.end());
    EXPECT_GE (*low, 0.0);
    EXPECT_LE (*high, 2147483648.0 / 346368350.0);
    EXPECT_LT (*low, 0.05);
    EXPECT_GT (*high, 6.15);
    EXPECT_NEAR (std::accumulate (starts.begin(), starts.end(), 0.0) / 5000.0, 3.1, 0.1);
}

TEST (OscManager, UnusableSampleRatesAndFrequenciesLeaveItStandingOrUnchanged)
{
    for (double badRate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (badRate);
        Oscillator osc (OscManager::saw, 441.0, badRate);
        EXPECT_EQ (osc.getPhaseIncrement(), 0.0);
        const auto samples = osc.render (100);
        for (float s : samples)
            ASSERT_EQ (s, samples.front());
        EXPECT_EQ (osc.getPhase(), 0.0);
        osc.prepareToPlay (oscTestRate);
        EXPECT_DOUBLE_EQ (osc.getPhaseIncrement(), twoPi / 100.0);
    }

    Oscillator osc (OscManager::sine);
    for (double badFrequency : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        osc.setFrequency (badFrequency);
        EXPECT_EQ (osc.getFrequency(), 441.0);
        EXPECT_DOUBLE_EQ (osc.getPhaseIncrement(), twoPi / 100.0);
    }

    osc.setShapeAmount (0.7);
    osc.setShapeAmount (std::numeric_limits<double>::quiet_NaN());
    osc.getNextSample();
    EXPECT_EQ (osc.getShapeAmount(), 0.7);
}

// Every wave type's output bit for bit (a recorded fingerprint): a steady
// 441 Hz, then a sweep with a new frequency every sample as a glide gives it,
// while the shape amount steps through ordinary and out-of-range values and a
// random start phase is drawn from a fixed generator state.
TEST (OscManager, EveryWaveTypeRendersItsReferenceOutputBitForBit)
{
    struct Case
    {
        int type;
        const char* expected;
    };

    const Case cases[] = { { 0, "0xe94d157b19346225" }, { 1, "0x07eb11752e40932f" }, { 2, "0x70b1559dd262a9da" }, { 3, "0xcfa4403d7c711de3" }, { 4, "0xbe3de0d82fd9abb7" }, { 5, "0x42c54505d1bad44a" }, { 6, "0x375e1c8ab8cfb78f" }, { 7, "0x2b6b27fb5a43726e" }, { 8, "0x3943fb33f83ae173" } };
    const double amounts[] = { 0.5, 0.1, 0.9, 0.0, 1.0, 0.37, 1.3, -0.2 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        Oscillator oscillator (c.type, 441.0, 48000.0);
        std::srand (5);
        oscillator.randomPhase = true;
        oscillator.resetPhase();
        golden::Fingerprint fingerprint;

        for (int n = 0; n < 30000; ++n)
        {
            if (n % 700 == 0)
                oscillator.setShapeAmount (amounts[(size_t) (n / 700) % std::size (amounts)]);
            if (n >= 10000)
                oscillator.setFrequency (50.0 * std::exp2 ((n - 10000) / 3000.0));
            fingerprint.add (oscillator.getNextSample());
        }

        if (golden::referencePlatform)
        {
            EXPECT_EQ (fingerprint.hex(), c.expected);
        }
    }
}

// Resting moves an oscillator on as rendering would: the phase to within
// rounding, and the triangle's memory, worked out again, to within a
// millionth of the signal. The noise's generator draws on as rendering
// draws; its walk comes back from where the rest began, so the two differ
// only by a walk that dies away by 0.998 a sample.
TEST (OscManager, RestMovesOnAsRenderingWould)
{
    for (int waveType : { OscManager::saw, OscManager::triangle, OscManager::noise, OscManager::pulsewidth })
    {
        for (int restLength : { 300, 5000, 100000 })
        {
            SCOPED_TRACE (testing::Message() << "wave " << waveType << ", rest " << restLength);
            OscManager rendered, rested;
            for (auto* oscillator : { &rendered, &rested })
            {
                oscillator->prepareToPlay (48000.0);
                oscillator->setWaveType (waveType);
                oscillator->setFrequency (220.0);
                oscillator->setRandomSeed (11);
                oscillator->randomPhase = false;
                oscillator->resetPhase();
                oscillator->setShapeAmount (0.3);
                float warm[1000];
                oscillator->render (warm, 1000);
            }

            // The rest in uneven stretches, a new frequency in the middle.
            std::vector<float> skipped ((size_t) restLength);
            const int half = restLength / 2;
            rendered.render (skipped.data(), half);
            for (int done = 0; done < half; done += 97)
                rested.rest (std::min (97, half - done));
            for (auto* oscillator : { &rendered, &rested })
                oscillator->setFrequency (247.0);
            rendered.render (skipped.data(), restLength - half);
            rested.rest (restLength - half);
            rested.endRest();

            EXPECT_NEAR (rested.getPhase(), rendered.getPhase(), 1.0e-9);
            float a[2000], b[2000];
            rendered.render (a, 2000);
            rested.render (b, 2000);
            if (waveType == OscManager::noise)
            {
                for (int i = 1; i < 2000; ++i)
                    ASSERT_NEAR (b[i] - a[i], 0.998f * (b[i - 1] - a[i - 1]), 1.0e-6f) << i;
                continue;
            }
            for (int i = 0; i < 2000; ++i)
                ASSERT_NEAR (b[i], a[i], 1.0e-6f) << i;
        }
    }
}

// Rendering a voice's oscillators together (renderAll: the saws, squares and
// saw-squares side by side in vector lanes, the others in pairs) gives each
// oscillator the bits it gives alone, whatever the mix of waveforms, the
// stretch lengths, the pitch (edges every few samples) or a rate that sends
// a phase through the exact wrap (a step past a whole period, a negative
// step). The frequencies glide and the shape amounts step between stretches.
// Three or more saws may run four to a register where the processor has the
// wider registers: both widths are checked (the wide one only where it runs).
TEST (OscManager, RenderingTogetherGivesEachOscillatorItsOwnBits)
{
    struct Case
    {
        const char* name;
        std::vector<int> types;
        std::vector<double> hz;
    };
    using O = OscManager;
    const Case cases[] = {
        { "seven saws a few cents apart", { O::saw, O::saw, O::saw, O::saw, O::saw, O::saw, O::saw },
          { 261.63, 262.1, 261.2, 263.0, 260.4, 262.6, 261.9 } },
        { "waveforms interleaved", { O::saw, O::square, O::triangle, O::sawSquare, O::triangle, O::square, O::sine, O::pulsewidth },
          { 110.0, 220.5, 330.0, 147.0, 98.0, 440.0, 196.0, 73.0 } },
        { "edges every few samples", { O::square, O::sawSquare, O::saw, O::square, O::sawSquare, O::saw },
          { 9000.0, 12500.0, 15000.0, 19000.0, 20999.0, 4000.0 } },
        { "rates past the wrap's ordinary step", { O::saw, O::saw, O::square, O::sawSquare, O::square, O::saw, O::sawSquare },
          { 60000.0, -700.0, 130000.0, -48000.0, 0.0, 500.0, 47999.0 } },
        { "three saws, edges every few samples", { O::saw, O::saw, O::saw }, { 15000.0, 9100.0, 23999.0 } },
        { "five saws among squares", { O::saw, O::square, O::saw, O::saw, O::triangle, O::saw, O::saw },
          { 55.0, 880.0, 3520.0, 12000.0, 220.0, 0.0, 47000.0 } },
        { "eight saws", { O::saw, O::saw, O::saw, O::saw, O::saw, O::saw, O::saw, O::saw },
          { 41.2, 82.4, 164.8, 329.6, 659.3, 1318.5, 2637.0, 5274.0 } },
    };
    const int lengths[] = { 64, 1, 37, 64, 2, 63, 17 };
    const double amounts[] = { 0.3, 0.8, 1.3, -0.2, 0.5 };

    std::vector<bool> widths { false };
    if (OscManager::wideLanesAvailable())
        widths.push_back (true);
    for (const bool wide : widths)
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SCOPED_TRACE (wide ? "wide lanes" : "two lanes");
        OscManager::allowWideLanes (wide);
        const size_t count = c.types.size();
        std::vector<std::unique_ptr<Oscillator>> together, alone;
        for (auto* set : { &together, &alone })
        {
            std::srand (11);
            for (size_t k = 0; k < count; ++k)
            {
                set->push_back (std::make_unique<Oscillator> (c.types[k], c.hz[k], 48000.0));
                set->back()->randomPhase = true;
                set->back()->resetPhase();
            }
        }

        std::vector<std::vector<float>> outTogether (count, std::vector<float> (64)), outAlone = outTogether;
        std::vector<OscManager*> oscillators;
        std::vector<float*> outs;
        for (size_t k = 0; k < count; ++k)
        {
            oscillators.push_back (together[k].get());
            outs.push_back (outTogether[k].data());
        }

        int mismatches = 0;
        for (int stretch = 0; stretch < 400; ++stretch)
        {
            const int length = lengths[(size_t) stretch % std::size (lengths)];
            if (stretch % 9 == 0)
            {
                for (size_t k = 0; k < count; ++k)
                {
                    const double amount = amounts[(size_t) (stretch / 9 + (int) k) % std::size (amounts)];
                    const double hz = c.hz[k] * (1.0 + 0.001 * (double) (stretch % 13));
                    for (auto* set : { &together, &alone })
                    {
                        (*set)[k]->setShapeAmount (amount);
                        (*set)[k]->setFrequency (hz);
                    }
                }
            }

            OscManager::renderAll (oscillators.data(), outs.data(), (int) count, length);
            for (size_t k = 0; k < count; ++k)
            {
                alone[k]->OscManager::render (outAlone[k].data(), length);
                for (size_t i = 0; i < (size_t) length; ++i)
                    mismatches += std::memcmp (&outTogether[k][i], &outAlone[k][i], sizeof (float)) != 0 ? 1 : 0;
                const double phases[] = { together[k]->getPhase(), alone[k]->getPhase() };
                mismatches += std::memcmp (&phases[0], &phases[1], sizeof (double)) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ (mismatches, 0);
    }
    OscManager::allowWideLanes (true);
}
