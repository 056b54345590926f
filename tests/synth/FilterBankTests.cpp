#include "synth/FilterBank.h"
#include "FilterTestHelpers.h"
#include "GoldenOutput.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

using namespace filter_test;

namespace
{
constexpr double bankRate = 48000.0;

std::unique_ptr<FilterBank> makeBank (int type, float envelopeModulation, float cutoff, float resonance,
                                      float mix, float drive, double rate = bankRate)
{
    auto bank = std::make_unique<FilterBank>();
    bank->prepare (512, rate);
    bank->setParameters (type, envelopeModulation, cutoff, resonance, mix, drive);
    return bank;
}

std::vector<double> renderChannel (FilterBank& bank, int channel, const std::vector<double>& input)
{
    std::vector<double> output;
    for (double x : input)
        output.push_back (bank.processSample (channel, x));
    return output;
}
} // namespace

// Each type number selects its model and setting; the user-facing order puts
// the two-pole ladder responses first ("Ladder-LP4" is the ladder's mode 0).
TEST (FilterBank, TypeSelectsItsModelAndSetting)
{
    struct Case
    {
        int type;
        std::function<std::unique_ptr<Filter>()> expectedModel;
        float mix;
    };

    auto ladder = [] (int mode) {
        return [mode] { auto f = std::make_unique<LadderFilter>(); f->setMode (mode); return std::unique_ptr<Filter> (std::move (f)); };
    };
    auto korg35 = [] (bool lowPass) {
        return [lowPass] { auto f = std::make_unique<Korg35Filter>(); f->setLowPass (lowPass); return std::unique_ptr<Filter> (std::move (f)); };
    };

    const Case cases[] = {
        { 0, ladder (LadderFilter::lowPass4), 1.0f },
        { 1, ladder (LadderFilter::lowPass2), 1.0f },
        { 2, ladder (LadderFilter::lowPass4), 1.0f },
        { 3, ladder (LadderFilter::bandPass2), 1.0f },
        { 4, ladder (LadderFilter::bandPass4), 1.0f },
        { 5, ladder (LadderFilter::highPass2), 1.0f },
        { 6, ladder (LadderFilter::highPass4), 1.0f },
        { 7, korg35 (true), 1.0f },
        { 8, korg35 (false), 1.0f },
        { 9, [] { return std::unique_ptr<Filter> (new DiodeFilter()); }, 1.0f },
        { 10, [] { auto f = std::make_unique<KrgMultiFilter>(); f->setMix (0.3f); return std::unique_ptr<Filter> (std::move (f)); }, 0.3f },
    };

    const auto input = noise (2000, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto bank = makeBank (c.type, 0.2f, 900.0f, 4.0f, c.mix, 0.4f);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto expected = c.expectedModel();
            configure (*expected, bankRate, FilterBank::workingCutoff (900.0f, 0.2f), 4.0f * 0.2f, 0.4f);
            EXPECT_EQ (renderChannel (*bank, channel, input), render (*expected, input));
        }
    }
}

TEST (FilterBank, NaTypeKeepsTheLadderModeLastSelected)
{
    const std::vector<double> heldInput (48000, 1.0);

    auto fresh = makeBank (0, 0.0f, 1000.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR (renderChannel (*fresh, 0, heldInput).back(), 1.0, 1.0e-6);   // four-pole low-pass

    auto afterHighPass = makeBank (6, 0.0f, 1000.0f, 0.0f, 1.0f, 0.0f);
    afterHighPass->setParameters (7, 0.0f, 1000.0f, 0.0f, 1.0f, 0.0f);
    afterHighPass->setParameters (0, 0.0f, 1000.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR (renderChannel (*afterHighPass, 0, heldInput).back(), 0.0, 1.0e-6);
}

// Envelope modulation raises the cutoff by (20000 - cutoff) * 0.971 * e^4.
TEST (FilterBank, EnvelopeModulationRaisesTheWorkingCutoff)
{
    struct Case { float cutoff, envelopeModulation; double expected, tolerance; };
    const Case cases[] = {
        { 20.0f, 1.0f, 19420.7, 0.05 },
        { 1000.0f, 1.0f, 19449.1, 0.05 },
        { 1000.0f, 0.5f, 1000.0 + 19000.0 * 0.9710078239440918 / 16.0, 1.0e-3 },
        { 1000.0f, 0.0f, 1000.0, 0.0 },
        { 25000.0f, 0.0f, 20000.0, 0.0 },
        { 5.0f, 0.0f, 20.0, 0.0 },
        { 0.0f, 1.0f, 20000.0 * 0.9710078239440918, 1.0e-2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.cutoff << " Hz, modulation " << c.envelopeModulation);
        EXPECT_NEAR (FilterBank::workingCutoff (c.cutoff, c.envelopeModulation), c.expected, c.tolerance);

        for (int type : { 2, 7, 9, 10 })
        {
            auto bank = makeBank (type, c.envelopeModulation, c.cutoff, 1.0f, 1.0f, 0.0f);
            EXPECT_NEAR (bank->getLeftFilter().getCurrentCutoff(), c.expected, c.tolerance);
            EXPECT_NEAR (bank->getRightFilter().getCurrentCutoff(), c.expected, c.tolerance);
        }
    }
}

// For types 0..9 the mix blends dry and filtered signal (mix 0 is the input
// untouched); for type 10 it is the model's own low/high cross-fade.
TEST (FilterBank, MixBlendsDryAndWetExceptForTheMultiModeType)
{
    struct Case { int type; float mix; };
    const Case cases[] = { { 0, 0.0f }, { 2, 0.0f }, { 6, 0.25f }, { 7, 0.5f }, { 9, 1.0f }, { 8, 0.75f }, { 10, 0.0f }, { 10, 0.6f } };

    const auto input = noise (1000, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << ", mix " << c.mix);
        auto bank = makeBank (c.type, 0.0f, 700.0f, 3.0f, c.mix, 0.0f);
        auto wetOnly = makeBank (c.type, 0.0f, 700.0f, 3.0f, c.type == 10 ? c.mix : 1.0f, 0.0f);

        for (double x : input)
        {
            const double wet = wetOnly->processSample (0, x);
            const bool pureWet = c.type == 10 || c.mix == 1.0f;
            const double expected = pureWet ? wet : (double) ((float) x * (1.0f - c.mix)) + (double) ((float) wet * c.mix);
            ASSERT_EQ (bank->processSample (0, x), expected);

            if (c.mix == 0.0f && c.type != 10)
            {
                ASSERT_EQ (bank->processSample (1, x), x);
            }
        }
    }
}

// Every pair stays inside the bank: switching the type moves the active pair
// without constructing anything, and a pair used before resumes its own state.
TEST (FilterBank, SwitchingModelsResumesTheEarlierModelsState)
{
    const auto input = noise (900, 1.0);
    const std::vector<double> first (input.begin(), input.begin() + 300);
    const std::vector<double> middle (input.begin() + 300, input.begin() + 600);
    const std::vector<double> last (input.begin() + 600, input.end());

    auto bank = makeBank (7, 0.0f, 1000.0f, 5.0f, 1.0f, 0.0f);
    const Filter* korg35Left = &bank->getLeftFilter();
    renderChannel (*bank, 0, first);

    bank->setParameters (9, 0.0f, 3000.0f, 8.0f, 1.0f, 0.0f);
    EXPECT_NE (&bank->getLeftFilter(), korg35Left);
    renderChannel (*bank, 0, middle);

    bank->setParameters (7, 0.0f, 1000.0f, 5.0f, 1.0f, 0.0f);
    EXPECT_EQ (&bank->getLeftFilter(), korg35Left);

    // The same Korg-35 pair fed only the first and last segments.
    auto uninterrupted = makeBank (7, 0.0f, 1000.0f, 5.0f, 1.0f, 0.0f);
    renderChannel (*uninterrupted, 0, first);
    EXPECT_EQ (renderChannel (*bank, 0, last), renderChannel (*uninterrupted, 0, last));

    // After prepare every pair starts from silence again.
    bank->prepare (512, bankRate);
    bank->setParameters (7, 0.0f, 1000.0f, 5.0f, 1.0f, 0.0f);
    auto fresh = makeBank (7, 0.0f, 1000.0f, 5.0f, 1.0f, 0.0f);
    EXPECT_EQ (renderChannel (*bank, 0, first), renderChannel (*fresh, 0, first));
}

// Channel 0 has its own filter; every other channel shares the right one.
TEST (FilterBank, LeftChannelIsIndependentAndTheOthersShareTheRightFilter)
{
    const auto input = noise (500, 1.0);
    auto bank = makeBank (2, 0.0f, 1000.0f, 5.0f, 1.0f, 0.0f);
    auto reference = makeBank (2, 0.0f, 1000.0f, 5.0f, 1.0f, 0.0f);

    renderChannel (*bank, 0, input);
    EXPECT_EQ (renderChannel (*bank, 1, input), renderChannel (*reference, 1, input));

    renderChannel (*bank, 2, input);
    renderChannel (*reference, 1, input);
    EXPECT_EQ (renderChannel (*bank, 1, input), renderChannel (*reference, 1, input));
}

// A bank that received a series of settings filters exactly as a fresh bank
// that received only the last of them: a repeated setting costs nothing but
// must not leave anything stale, so a change of the type alone, a setting
// that returns to an earlier value and a new sample rate all take effect.
TEST (FilterBank, SettingsTakeEffectAsIfGivenToAFreshBank)
{
    struct Setting { int type; float cutoff, resonance, mix, drive; };
    struct Case
    {
        const char* name;
        std::vector<Setting> earlier;
        double earlierRate;
        Setting last;
    };

    const Case cases[] = {
        { "same call again", { { 1, 2000.0f, 4.0f, 1.0f, 0.3f } }, bankRate, { 1, 2000.0f, 4.0f, 1.0f, 0.3f } },
        { "ladder mode alone", { { 1, 2000.0f, 4.0f, 1.0f, 0.3f } }, bankRate, { 2, 2000.0f, 4.0f, 1.0f, 0.3f } },
        { "ladder high-pass", { { 2, 20000.0f, 0.0f, 1.0f, 0.0f } }, bankRate, { 6, 20000.0f, 0.0f, 1.0f, 0.0f } },
        { "Korg-35 network alone", { { 7, 900.0f, 6.0f, 1.0f, 0.0f } }, bankRate, { 8, 900.0f, 6.0f, 1.0f, 0.0f } },
        { "resonance there and back", { { 2, 900.0f, 4.0f, 1.0f, 0.0f }, { 2, 900.0f, 9.0f, 1.0f, 0.0f } },
          bankRate, { 2, 900.0f, 4.0f, 1.0f, 0.0f } },
        { "Korg-35 resonance there and back", { { 7, 900.0f, 4.0f, 1.0f, 0.0f }, { 7, 900.0f, 9.0f, 1.0f, 0.0f } },
          bankRate, { 7, 900.0f, 4.0f, 1.0f, 0.0f } },
        { "multi-mode resonance and mix", { { 10, 900.0f, 4.0f, 0.2f, 0.0f }, { 10, 900.0f, 9.0f, 0.7f, 0.0f } },
          bankRate, { 10, 900.0f, 4.0f, 0.7f, 0.0f } },
        { "dry level and drive alone", { { 9, 1500.0f, 5.0f, 1.0f, 0.0f } }, bankRate, { 9, 1500.0f, 5.0f, 0.6f, 0.8f } },
        { "new sample rate", { { 2, 5000.0f, 4.0f, 1.0f, 0.0f } }, 96000.0, { 2, 5000.0f, 4.0f, 1.0f, 0.0f } },
    };

    juce::Random random (5);
    std::vector<double> input (2000);
    for (auto& x : input)
        x = 2.0 * (double) random.nextFloat() - 1.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FilterBank bank;
        bank.prepare (512, c.earlierRate);
        for (const auto& s : c.earlier)
            bank.setParameters (s.type, 0.0f, s.cutoff, s.resonance, s.mix, s.drive);
        if (c.earlierRate != bankRate)
            bank.prepare (512, bankRate);
        bank.setParameters (c.last.type, 0.0f, c.last.cutoff, c.last.resonance, c.last.mix, c.last.drive);

        auto fresh = makeBank (c.last.type, 0.0f, c.last.cutoff, c.last.resonance, c.last.mix, c.last.drive);
        for (int channel : { 0, 1 })
            EXPECT_EQ (renderChannel (bank, channel, input), renderChannel (*fresh, channel, input)) << "channel " << channel;
    }
}

// An unknown type keeps the active pair with its cutoff, resonance and mode,
// and only takes the new drive and dry level; 11 and above skip the dry blend.
TEST (FilterBank, OutOfRangeTypeKeepsTheActiveModel)
{
    struct Case { int type; bool blends; };
    const Case cases[] = { { 11, false }, { 99, false }, { -1, true } };

    const auto input = noise (1000, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto bank = makeBank (7, 0.0f, 1000.0f, 2.0f, 1.0f, 0.0f);
        bank->setParameters (c.type, 1.0f, 5000.0f, 9.0f, 0.5f, 0.5f);
        EXPECT_EQ (bank->getType(), c.type);
        EXPECT_EQ (bank->getLeftFilter().getCurrentCutoff(), 1000.0);

        Korg35Filter expected;
        configure (expected, bankRate, 1000.0, 2.0f * 0.2f, 0.5f);
        for (double x : input)
        {
            const double y = expected.processSample (x);
            ASSERT_EQ (bank->processSample (0, x), c.blends ? (double) ((float) x * 0.5f) + (double) ((float) y * 0.5f) : y);
        }
    }
}

// NaN settings (or infinite ones that would make the working cutoff NaN, and
// infinite mixes and drives) leave the previous setting in place; infinite
// resonances are limited like any other too large value.
TEST (FilterBank, NonFiniteSettingsKeepThePreviousOnes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { const char* what; float envelopeModulation, cutoff, resonance, mix, drive; };
    const Case cases[] = {
        { "NaN cutoff", 0.0f, nan, 4.0f, 0.6f, 0.4f },
        { "infinite cutoff", 0.0f, inf, 4.0f, 0.6f, 0.4f },
        { "-infinite cutoff", 0.5f, -inf, 4.0f, 0.6f, 0.4f },
        { "NaN modulation", nan, 1200.0f, 4.0f, 0.6f, 0.4f },
        { "NaN resonance", 0.0f, 1200.0f, nan, 0.6f, 0.4f },
        { "NaN mix", 0.0f, 1200.0f, 4.0f, nan, 0.4f },
        { "infinite mix", 0.0f, 1200.0f, 4.0f, inf, 0.4f },
        { "NaN drive", 0.0f, 1200.0f, 4.0f, 0.6f, nan },
        { "infinite drive", 0.0f, 1200.0f, 4.0f, 0.6f, inf },
    };

    const auto input = noise (1000, 1.0);
    for (int type = 0; type < FilterBank::numTypes; ++type)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "type " << type << ", " << c.what);
            auto bank = makeBank (type, 0.0f, 1200.0f, 4.0f, 0.6f, 0.4f);
            bank->setParameters (type, c.envelopeModulation, c.cutoff, c.resonance, c.mix, c.drive);
            auto reference = makeBank (type, 0.0f, 1200.0f, 4.0f, 0.6f, 0.4f);
            EXPECT_EQ (renderChannel (*bank, 0, input), renderChannel (*reference, 0, input));
        }

        SCOPED_TRACE (testing::Message() << "type " << type << ", infinite resonance");
        auto bank = makeBank (type, 0.0f, 1200.0f, inf, 0.6f, 0.4f);
        auto reference = makeBank (type, 0.0f, 1200.0f, 1000.0f, 0.6f, 0.4f);
        EXPECT_EQ (renderChannel (*bank, 0, input), renderChannel (*reference, 0, input));
    }
}

// A non-finite input sample (a fault upstream) must not leave the filter stuck
// on NaN: that sample comes out silent and the filter starts again from rest.
TEST (FilterBank, NonFiniteInputClearsTheFilterInsteadOfLatching)
{
    const auto input = noise (500, 1.0);
    for (int type = 0; type <= 11; ++type)
    {
        for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << ", input " << bad);
            auto bank = makeBank (type, 0.0f, 2000.0f, 6.0f, 0.8f, 0.5f);
            renderChannel (*bank, 0, input);
            EXPECT_EQ (bank->processSample (0, bad), 0.0);

            auto fresh = makeBank (type, 0.0f, 2000.0f, 6.0f, 0.8f, 0.5f);
            EXPECT_EQ (renderChannel (*bank, 0, input), renderChannel (*fresh, 0, input));
        }
    }
}

// Every model, through the bank and on its own, stays finite and bounded for
// any setting a host or the modulation can reach: cutoffs from below 0 to far
// beyond Nyquist (also moving every sample), full resonance and drive, inputs
// from silence to +-1e5, at sample rates from 1,234.5678 Hz to 384 kHz. Silence
// stays exactly silent.
TEST (FilterBank, EveryModelStaysFiniteAndBoundedAtExtremeSettings)
{
    struct Setting { float envelopeModulation, cutoff, resonance, mix, drive; bool sweepCutoff; };
    const Setting settings[] = {
        { 0.0f, 20000.0f, 1.0f, 1.0f, 0.0f, false },   // the default patch
        { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false },
        { 0.0f, 20.0f, 10.0f, 1.0f, 1.0f, false },
        { 1.0f, 20.0f, 10.0f, 0.5f, 0.0f, false },
        { 0.0f, 1000.0f, 10.0f, 0.0f, 0.5f, false },
        { 0.0f, 20000.0f, 10.0f, 1.0f, 1.0f, false },
        { 0.0f, 1.0e6f, 10.0f, 1.0f, 0.0f, false },
        { 0.0f, -5000.0f, 10.0f, 1.0f, 1.0f, false },
        { 1.0f, 20000.0f, 10.0f, 0.3f, 0.3f, false },
        { 0.0f, 0.0f, 10.0f, 1.0f, 1.0f, true },
        { 0.0f, 0.0f, 10.0f, 0.7f, 0.0f, true },
    };

    struct Signal { const char* name; double amplitude; bool random; };
    const Signal signals[] = {
        { "silence", 0.0, false },
        { "full-scale pulses", 1.0, false },
        { "+-1e5 pulses", 1.0e5, false },
        { "noise", 1.0, true },
        { "+-1e5 noise", 1.0e5, true },
    };

    const double sampleRates[] = { 1234.5678, 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    constexpr int numSamples = 2048;

    auto signalSample = [] (const Signal& s, std::mt19937& engine, int i) {
        if (s.random)
            return std::uniform_real_distribution<double> (-s.amplitude, s.amplitude) (engine);
        return ((i / 7) % 2 == 0 ? 1.0 : -1.0) * s.amplitude;   // square pulses, held 7 samples
    };

    auto sweptCutoff = [] (double rate, int i) {   // 0 Hz to twice the rate, every sample
        return (float) (2.0 * rate * (double) (i % 257) / 256.0);
    };

    auto check = [] (double y, double amplitude, int i) {
        ASSERT_TRUE (std::isfinite (y)) << "sample " << i;
        if (amplitude == 0.0)
            ASSERT_EQ (y, 0.0) << "sample " << i;
        else
            ASSERT_LE (std::abs (y), 1000.0 * amplitude) << "sample " << i;
    };

    for (double rate : sampleRates)
    for (const auto& setting : settings)
    for (const auto& signal : signals)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz, cutoff " << setting.cutoff << (setting.sweepCutoff ? " swept" : "")
                                         << ", modulation " << setting.envelopeModulation << ", resonance " << setting.resonance
                                         << ", drive " << setting.drive << ", mix " << setting.mix << ", " << signal.name);

        for (int type = -1; type <= 11; ++type)
        {
            SCOPED_TRACE (testing::Message() << "bank type " << type);
            FilterBank bank;
            bank.prepare (512, rate);
            bank.setParameters (type, setting.envelopeModulation, setting.cutoff, setting.resonance, setting.mix, setting.drive);
            std::mt19937 engine (7);

            for (int i = 0; i < numSamples; ++i)
            {
                if (setting.sweepCutoff)
                    bank.setParameters (type, setting.envelopeModulation, sweptCutoff (rate, i), setting.resonance, setting.mix, setting.drive);

                const double x = signalSample (signal, engine, i);
                check (bank.processSample (0, x), signal.amplitude, i);
                check (bank.processSample (1, -x), signal.amplitude, i);
                if (HasFatalFailure())
                    return;
            }
        }

        // The models on their own, without the bank's recovery from a
        // non-finite sample.
        LadderFilter ladders[6];
        Korg35Filter korg35LowPass, korg35HighPass;
        DiodeFilter diode;
        KrgMultiFilter multi;
        korg35HighPass.setLowPass (false);
        multi.setMix (setting.mix);
        std::vector<Filter*> models { &korg35LowPass, &korg35HighPass, &diode, &multi };
        for (int mode = 0; mode < 6; ++mode)
        {
            ladders[mode].setMode (mode);
            models.push_back (&ladders[mode]);
        }

        for (size_t m = 0; m < models.size(); ++m)
        {
            SCOPED_TRACE (testing::Message() << "model " << m);
            auto& filter = *models[m];
            configure (filter, rate, FilterBank::workingCutoff (setting.cutoff, setting.envelopeModulation),
                       setting.resonance * 0.2f, setting.drive);
            std::mt19937 engine (7);

            for (int i = 0; i < numSamples; ++i)
            {
                if (setting.sweepCutoff)
                {
                    filter.setCutoff (FilterBank::workingCutoff (sweptCutoff (rate, i), setting.envelopeModulation));
                    filter.setResonance (setting.resonance * 0.2f);
                    filter.updateCutoff();
                }

                check (filter.processSample (signalSample (signal, engine, i)), signal.amplitude, i);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// Rates a host should never send still leave every model silent and finite.
TEST (FilterBank, UnusableSampleRatesNeverProduceNonFiniteOutput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto input = noise (500, 1.0);

    for (double rate : { 0.0, -44100.0, nan, inf, 1.0e-320 })
    {
        for (int type = 0; type < FilterBank::numTypes; ++type)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, type " << type);
            auto bank = makeBank (type, 0.5f, 20000.0f, 10.0f, 0.5f, 1.0f, rate);
            for (double y : renderChannel (*bank, 0, input))
                ASSERT_TRUE (std::isfinite (y));

            // A bank prepared at a usable rate before keeps that rate.
            auto kept = makeBank (type, 0.5f, 2000.0f, 5.0f, 0.5f, 0.5f);
            kept->prepare (512, rate);
            kept->setParameters (type, 0.5f, 2000.0f, 5.0f, 0.5f, 0.5f);
            auto reference = makeBank (type, 0.5f, 2000.0f, 5.0f, 0.5f, 0.5f);
            EXPECT_EQ (renderChannel (*kept, 0, input), renderChannel (*reference, 0, input));
        }
    }
}

// Every type's output for a fixed input while the cutoff sweeps with the
// envelope term, resonance, drive and mix step and some samples bring no new
// settings, bit for bit (a recorded fingerprint); and a run that switches the
// type back and forth, also to numbers outside the table.
TEST (FilterBank, EveryTypeRendersItsReferenceOutputBitForBit)
{
    struct Case
    {
        int type;       // -1: switch types every 1500 samples
        double rate;
        const char* expected;
    };

    const Case cases[] = {
        { 0, 48000.0, "0xe0efc2208770846c" }, { 1, 48000.0, "0x26e09b9c19602e77" }, { 2, 48000.0, "0xe0efc2208770846c" }, { 3, 48000.0, "0xfeff19245b6523e0" }, { 4, 48000.0, "0xcabbf16bdc830147" },
        { 5, 48000.0, "0x87a9a667a7fbc843" }, { 6, 48000.0, "0x0609a48d36d338d2" }, { 7, 48000.0, "0xa55100e7cd662ca4" }, { 8, 48000.0, "0xcb60dcc5a54bb6b7" }, { 9, 48000.0, "0x0fd4b2b6ff88bb98" },
        { 10, 48000.0, "0x941202817d38332d" }, { 2, 22050.0, "0x944fccbd37cebfaf" }, { 9, 22050.0, "0x037989579a8e61f2" }, { -1, 48000.0, "0x96834d62009a0e88" },
    };
    const float resonances[] = { 0.0f, 2.5f, 5.0f, 8.0f, 10.0f };
    const float drives[] = { 0.0f, 0.005f, 0.5f, 1.0f, 1.5f };
    const int switchedTypes[] = { 3, 9, 10, 7, 11, 1, 8, -4, 6, 0, 2, 5, 4 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " at " << c.rate);
        FilterBank bank;
        bank.prepare (512, c.rate);
        juce::Random random (99);
        golden::Fingerprint fingerprint;
        double phase = 0.0;

        for (int n = 0; n < 24000; ++n)
        {
            const int type = c.type >= 0 ? c.type : switchedTypes[(size_t) (n / 1500) % std::size (switchedTypes)];
            const float sweep = 0.5f + 0.5f * (float) std::sin (n * 0.0007);
            if (n % 3 != 2)
                bank.setParameters (type, sweep, 400.0f + (float) (n % 7) * 150.0f, resonances[(n / 2000) % 5],
                                    (n / 5000) % 2 == 0 ? 1.0f : 0.6f, drives[(n / 3000) % 5]);

            phase += 0.013;
            if (phase >= 1.0)
                phase -= 1.0;
            const double left = (2.0 * phase - 1.0) * 0.8 + 0.1 * (double) random.nextFloat();
            const double right = 0.5 * std::sin (n * 0.05) + 0.3 * (double) random.nextFloat() - 0.15;
            fingerprint.add (bank.processSample (0, left));
            fingerprint.add (bank.processSample (1, right));
        }

        if (golden::referencePlatform)
        {
            EXPECT_EQ (fingerprint.hex(), c.expected);
        }
    }
}

// The voices and the effect filter run a bank a stretch at a time; each
// sample must be the one a per-sample call gives (float in, double through
// the bank, float out; both channels at once or each on its own), for
// every type, a dry mix and a drive that take their own paths, and a channel
// fed a non-finite sample mid-stretch, which falls silent for that sample and
// restarts from rest while the other channel runs on.
TEST (FilterBank, AStretchGivesWhatSampleBySampleCallsGive)
{
    const auto leftInput = noise (300, 1.0), rightInput = noise (300, 0.7, 2);
    struct Settings { float mix, drive; };
    for (int type = 0; type < FilterBank::numTypes; ++type)
    {
        for (const auto settings : { Settings { 1.0f, 0.0f }, Settings { 0.7f, 0.6f }, Settings { 0.9f, 1.3f } })
        {
            for (int badChannel : { -1, 0, 1 })
            {
                SCOPED_TRACE (testing::Message() << "type " << type << ", mix " << settings.mix << ", drive " << settings.drive
                                                 << ", non-finite on channel " << badChannel);
                auto single = makeBank (type, 0.3f, 900.0f, 7.0f, settings.mix, settings.drive);
                auto stretched = makeBank (type, 0.3f, 900.0f, 7.0f, settings.mix, settings.drive);
                auto perChannel = makeBank (type, 0.3f, 900.0f, 7.0f, settings.mix, settings.drive);

                std::vector<float> left (leftInput.begin(), leftInput.end()), right (rightInput.begin(), rightInput.end());
                if (badChannel >= 0)
                    (badChannel == 0 ? left : right)[150] = std::numeric_limits<float>::quiet_NaN();

                std::vector<float> expectedLeft, expectedRight;
                for (size_t i = 0; i < left.size(); ++i)
                {
                    double l = left[i], r = right[i];
                    single->processStereo (l, r);
                    expectedLeft.push_back ((float) l);
                    expectedRight.push_back ((float) r);

                    // The effect filter asked channel by channel before it ran stretches.
                    ASSERT_TRUE (sameBits (l, perChannel->processSample (0, left[i]))) << i;
                    ASSERT_TRUE (sameBits (r, perChannel->processSample (1, right[i]))) << i;
                }

                const size_t lengths[] = { 64, 13, 2, 1, 5 };
                for (size_t start = 0, s = 0; start < left.size(); ++s)
                {
                    const size_t length = std::min<size_t> (lengths[s % std::size (lengths)], left.size() - start);
                    stretched->processStereoRun (left.data() + start, right.data() + start, (int) length);
                    start += length;
                }

                ASSERT_EQ (0, std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)));
                ASSERT_EQ (0, std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)));
            }
        }
    }
}
