#include "AudioMeasures.h"
#include "EffectTestSupport.h"
#include "effects/ModulationLanes.h"

#include <bit>
#include <cstring>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace effecttest;

namespace
{
    // Zero crossings per 5 ms window of channel 1: the pitch the listener hears.
    std::vector<int> crossingsPerWindow (const Buffer& audio, int from, int window)
    {
        std::vector<int> counts;

        for (int start = from; start + window <= audio.getNumSamples(); start += window)
        {
            int count = 0;
            for (int i = start + 1; i < start + window; ++i)
                count += (audio.getSample (1, i - 1) < 0.0f) != (audio.getSample (1, i) < 0.0f);
            counts.push_back (count);
        }

        return counts;
    }

    // The modulation of one case for both twins, set alike.
    struct TwinSettings
    {
        ChorusModule::Settings chorus;
        FlutterModule::Settings flutter;
    };

    TwinSettings twinSettings (const std::function<void (ModulatedDelay::Settings&)>& set)
    {
        TwinSettings twins;
        set (twins.chorus);
        set (twins.flutter);
        return twins;
    }

    // Runs the body with two fresh modules of the chorus or the flutter and
    // their settings.
    template <typename Body>
    void withTwoModules (bool flutter, const TwinSettings& settings, Body&& body)
    {
        if (flutter)
        {
            FlutterModule first, second;
            body (first, second, settings.flutter);
        }
        else
        {
            ChorusModule first, second;
            body (first, second, settings.chorus);
        }
    }
}

TEST (Chorus, WithoutModulationItIsTheDryPlusTwiceTheFilteredWet)
{
    constexpr double rate = 48000.0;
    const auto input = makeNoise (2, 48000, 0.5f);

    for (auto mix : { 0.0f, 0.3f, 1.0f })
    {
        SCOPED_TRACE (mix);
        ChorusModule::Settings settings;
        settings.mix = mix;
        settings.feedback = -100.0f;
        settings.lowPass = 3000.0f;
        settings.highPass = 200.0f;
        settings.osc1Depth = settings.osc2Depth = 0.0f;
        settings.osc1Phase = 0.5f;

        const auto output = renderThroughSlot (EffectType::chorus, input, [&] (Effect& slot) { slot.chorus.setParameters (settings); }, rate);

        // √(1 − mix) × s + 2 × high-pass (low-pass (√mix × s)), with the
        // framework's Butterworth sections at the integer rate.
        // Both channels from the first sample (the first copy into the line
        // used to fade out on channel 0, a hole and a step in its wet sound).
        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (c);
            juce::IIRFilter lowPass, highPass;
            lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (rate, 3000.0));
            highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 200.0));
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                const auto s = input.getSample (c, i);
                const auto wet = highPass.processSingleSampleRaw (lowPass.processSingleSampleRaw (std::sqrt (mix) * s));
                ASSERT_NEAR (output.getSample (c, i), std::sqrt (1.0f - mix) * s + 2.0f * wet, 3.0e-5f) << i;
            }
        }
    }
}

TEST (Chorus, DepthMakesThePitchWaverAndNoDepthKeepsItSteady)
{
    constexpr double rate = 48000.0;
    const auto sine = makeSine (2, 96000, 1000.0, rate, 0.5f);

    struct Case { EffectType type; float depth; bool wavers; };
    const Case cases[] = {
        { EffectType::chorus, 0.0f, false }, { EffectType::chorus, 0.2f, true },
        { EffectType::flutter, 0.0f, false }, { EffectType::flutter, 0.2f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << effectName (c.type) << " depth " << c.depth);

        ChorusModule::Settings chorus;
        FlutterModule::Settings flutter;
        for (ModulatedDelay::Settings* s : { (ModulatedDelay::Settings*) &chorus, (ModulatedDelay::Settings*) &flutter })
        {
            s->osc1Shape = s->osc2Shape = ModulationOscillator::sine;
            s->osc1Rate = 300.0f;
            s->osc1Depth = c.depth;
            s->osc2Depth = 0.0f;
            s->lowPass = 21000.0f;
        }
        chorus.mix = 1.0f;    // wet only, as the flutter always is

        const auto output = renderThroughSlot (c.type, sine, [&] (Effect& slot)
        {
            slot.chorus.setParameters (chorus);
            slot.flutter.setParameters (flutter);
        }, rate);

        // 1 kHz gives 10 crossings per 5 ms; a moving delay bends the pitch.
        const auto counts = crossingsPerWindow (output, 48000, 240);
        const auto [low, high] = std::minmax_element (counts.begin(), counts.end());
        EXPECT_EQ (*high - *low >= 2, c.wavers) << *low << ".." << *high;
    }
}

namespace
{
// The flutter at its parameters' defaults.
FlutterModule::Settings flutterAtItsDefaults()
{
    FlutterModule::Settings settings;
    settings.lowPass = 21000.0f;
    settings.highPass = 20.0f;
    settings.osc1Shape = settings.osc2Shape = 0;
    settings.osc1Rate = settings.osc2Rate = 10.0f;
    settings.osc1Depth = 0.05f;
    settings.osc2Depth = 0.06f;
    settings.osc1Phase = 0.5f;
    return settings;
}
} // namespace

TEST (Flutter, ALoudSoundComesOutWithoutAMeanItsInputLacks)
{
    // Its ceiling sits at 1.0 inside the slot, a twentieth of the input
    // (slot headroom × 0.1, flutter × 0.5): at 20 here. The reverb's answer
    // to a chord runs above it (the default patch's chord through the reverb
    // holds 23 RMS there, peaks of 90). Before, the flutter cut its output's
    // positive peaks to the ceiling and left the negative ones: at 44.1 kHz
    // 100 ms means of −5.6 on the reverb's answer (−10.2 fed back), −9.3 on
    // the square, −1.6 on the pulse (at the output, a DC only 6 dB under the
    // sound). And at 192 kHz its filters' float states left a drift of 0.09
    // on the reverb's answer and 0.11 on the square.
    for (const double rate : { 44100.0, 192000.0 })
    {
        const int length = (int) (1.5 * rate), settled = (int) (0.5 * rate);
        const auto sawChord = makeSignal (2, length, [rate] (int, int i)
        {
            double sum = 0.0;
            for (const double hz : { 130.81, 261.63, 329.63, 392.0 })
                for (int h = 1; h < 60 && h * hz < 20000.0; ++h)
                    sum += std::sin (2.0 * juce::MathConstants<double>::pi * hz * h * i / rate) / h;
            return (float) (3.0 * sum);
        });
        const auto reverbAnswer = renderThroughSlot (EffectType::reverb, sawChord, [] (Effect& slot) { slot.reverb.setParameters ({}); }, rate);
        const int halfPeriod = (int) (rate / 200.0), pulsePeriod = (int) (rate / 100.0);

        struct Case
        {
            const char* name;
            Buffer input;
            float feedback;
        };
        const Case cases[] = {
            { "a square of ±40", makeSignal (2, length, [=] (int, int i) { return (i / halfPeriod) % 2 == 0 ? 40.0f : -40.0f; }), -999.0f },
            // (lopsided, its mean 0: a cut at ±20 would leave one)
            { "a narrow pulse of +36 and −4", makeSignal (2, length, [=] (int, int i) { return i % pulsePeriod < pulsePeriod / 10 ? 36.0f : -4.0f; }),
              -999.0f },
            { "the reverb's answer to a saw chord", reverbAnswer, -999.0f },
            { "the same, fed back at −6 dB", reverbAnswer, -6.0f },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate) + " Hz");
            auto settings = flutterAtItsDefaults();
            settings.feedback = c.feedback;
            const auto output = renderThroughSlot (EffectType::flutter, c.input, [&] (Effect& slot) { slot.flutter.setParameters (settings); }, rate);

            // (its pitch wobble alone leaves the square's highest partials
            // something under 20 Hz: 60 dB and more under the sound)
            const auto own = audiomeasure::largestMean (c.input, settled, length - settled, rate);
            const auto mean = audiomeasure::largestMean (output, settled, length - settled, rate);
            const auto level = rms (output, 0, settled, length - settled);
            EXPECT_GT (level, 10.0);
            EXPECT_LT (mean, own + 1.0e-3 * level) << "its input's own " << own << ", its level " << level;
        }
    }
}

TEST (Flutter, FedBackAtItsTopItsLoopStaysWithinItsCeiling)
{
    // The line read still, 12 samples and a fraction behind its write: the
    // read passes some highs at more than the feedback at its top takes
    // back (−0.5 dB), and without a ceiling on what is fed back a click grew
    // to 1e31 within seconds (then went non-finite, and the slot emptied).
    // The ceiling sits at 100 inside the slot, 2000 here.
    constexpr double rate = 48000.0;
    auto settings = flutterAtItsDefaults();
    settings.feedback = -0.5f;
    settings.osc1Rate = settings.osc2Rate = 0.0f;
    settings.osc1Depth = 0.001f;
    settings.osc2Depth = 0.0f;
    settings.osc1Phase = 0.25f;
    auto input = makeSignal (2, (int) (3.0 * rate), [] (int, int i) { return i == 100 ? 1.0f : 0.0f; });
    const auto output = renderThroughSlot (EffectType::flutter, input, [&] (Effect& slot) { slot.flutter.setParameters (settings); }, rate);

    EXPECT_TRUE (allFinite (output));
    EXPECT_LT (output.getMagnitude (output.getNumSamples() - (int) rate, (int) rate), 2500.0f);
}

// A block of silence skipped (skip) leaves the modulation where processing it
// would have: after seconds of skipped blocks, sound comes out as from a twin
// that processed the silence, within −100 dB of its peak, for each periodic
// shape, with and without phase offsets, at a fast and a slow rate, stereo
// and mono.
TEST (Chorus, SkippedSilenceLeavesTheModulationWhereProcessingItWould)
{
    struct Case
    {
        int shape;
        float rate, phase;
        int channels;
    };
    const Case cases[] = {
        { 0, 10.0f, 0.5f, 2 }, { 1, 1.0f, 0.0f, 2 }, { 2, 300.0f, 0.25f, 2 }, { 3, 40.0f, 0.75f, 2 },
        { 0, 2000.0f, 0.0f, 2 }, { 1, 150.0f, 0.5f, 1 },
    };
    const auto click = makeSignal (2, 4096, [] (int, int i) { return i == 100 ? 0.8f : 0.0f; });

    for (const auto& c : cases)
    {
        for (const bool flutter : { false, true })
        {
            SCOPED_TRACE (testing::Message() << (flutter ? "flutter" : "chorus") << " shape " << c.shape << " rate " << c.rate
                                             << " phase " << c.phase << " channels " << c.channels);
            const auto settings = twinSettings ([&c] (ModulatedDelay::Settings& s)
            {
                s.osc1Shape = c.shape;
                s.osc2Shape = (c.shape + 1) % 4;
                s.osc1Rate = c.rate;
                s.osc2Rate = 0.37f * c.rate;
                s.osc1Depth = 0.05f;
                s.osc2Depth = 0.03f;
                s.osc1Phase = c.phase;
                s.osc2Phase = 0.5f * c.phase;
            });

            withTwoModules (flutter, settings, [&] (auto& processed, auto& skipped, const auto& moduleSettings)
            {
                for (auto* module : { &processed, &skipped })
                    module->prepare (48000.0, 512);
                Buffer silence (c.channels, 512);
                for (int block = 0; block < 600; ++block)
                {
                    processed.setParameters (moduleSettings);
                    skipped.setParameters (moduleSettings);
                    silence.clear();
                    processed.process (silence);
                    skipped.skip (512, c.channels);
                }

                Buffer fromProcessed (c.channels, click.getNumSamples()), fromSkipped (c.channels, click.getNumSamples());
                for (int ch = 0; ch < c.channels; ++ch)
                {
                    fromProcessed.copyFrom (ch, 0, click, ch, 0, click.getNumSamples());
                    fromSkipped.copyFrom (ch, 0, click, ch, 0, click.getNumSamples());
                }
                render (processed, fromProcessed, 512, [&] (int) { processed.setParameters (moduleSettings); });
                render (skipped, fromSkipped, 512, [&] (int) { skipped.setParameters (moduleSettings); });

                EXPECT_GT (peak (fromProcessed), 0.1f);
                EXPECT_LT (maxDifference (fromSkipped, fromProcessed), 1.0e-5f * peak (fromProcessed));
            });
        }
    }
}

// A chorus or flutter that starts holds its modulated delays where seconds
// of running hold them, not at 0 (from where they swept in for seconds): for
// every periodic shape, slow and fast, with and without phase offsets, the
// delay it starts from at the oscillators' phases after a long run agrees
// with the delay that run reached, within a hundredth of the depth's reach.
TEST (Chorus, StartsFromTheDelaysLongRunningHolds)
{
    struct Case
    {
        int shape1, shape2;
        float rate1, rate2, phase1, phase2;
    };
    const Case cases[] = {
        { 0, 0, 10.0f, 10.0f, 0.0f, 0.5f },  { 0, 1, 1.0f, 3.0f, 0.25f, 0.0f }, { 1, 2, 150.0f, 40.0f, 0.5f, 0.75f },
        { 2, 3, 37.0f, 5.0f, 0.0f, 0.0f },   { 3, 0, 2000.0f, 700.0f, 1.0f, 0.5f }, { 1, 1, 0.0f, 60.0f, 0.3f, 0.0f },
    };

    for (const auto& c : cases)
        for (const bool flutter : { false, true })
        {
            SCOPED_TRACE (testing::Message() << (flutter ? "flutter" : "chorus") << " shapes " << c.shape1 << "/" << c.shape2
                                             << " rates " << c.rate1 << "/" << c.rate2);
            auto settings = twinSettings ([&c] (ModulatedDelay::Settings& s)
            {
                s.osc1Shape = c.shape1;
                s.osc2Shape = c.shape2;
                s.osc1Rate = c.rate1;
                s.osc2Rate = c.rate2;
                s.osc1Depth = 0.08f;
                s.osc2Depth = 0.05f;
                s.osc1Phase = c.phase1;
                s.osc2Phase = c.phase2;
            });
            settings.flutter.totalDepth = 0.8f;

            withTwoModules (flutter, settings, [&] (auto& module, auto&, const auto& moduleSettings)
            {
                module.prepare (48000.0, 512);
                // Twelve seconds: the smoothers forget where they started.
                for (int block = 0; block < 1125; ++block)
                {
                    module.setParameters (moduleSettings);
                    module.skip (512, 2);
                }
                const double reach = 0.5 * (0.08 + 0.05) * 48000.0;
                const double running[] { module.getModulatedDelay (0), module.getModulatedDelay (1) };
                module.takeSettingsAtOnce();
                for (int ch = 0; ch < 2; ++ch)
                {
                    EXPECT_GT (std::abs (running[ch]), 0.05 * reach) << ch;
                    EXPECT_NEAR (module.getModulatedDelay (ch), running[ch], 0.01 * reach) << ch;
                }
            });
        }
}

namespace
{
    std::uint64_t bitsOfDouble (double value) { return std::bit_cast<std::uint64_t> (value); }

    template <int shape>
    void expectLanesMatchTheOscillator (double phase1, double phase2, double shift1, double shift2)
    {
        const auto values = modulationlanes::valuesAtPhases<shape> (_mm_setr_pd (phase1, phase2), _mm_setr_pd (shift1, shift2));
        double lanes[2];
        _mm_storeu_pd (lanes, values);
        EXPECT_EQ (bitsOfDouble (lanes[0]), bitsOfDouble (ModulationOscillator::valueAtPhase<shape> (phase1, shift1))) << phase1 << " " << shift1;
        EXPECT_EQ (bitsOfDouble (lanes[1]), bitsOfDouble (ModulationOscillator::valueAtPhase<shape> (phase2, shift2))) << phase2 << " " << shift2;
    }
}

// Both lanes give the oscillator's own value of every periodic shape, bit
// for bit, across the cycle, at its ends and past them (the second channel's
// shifted reads), each lane with a phase and shift of its own.
TEST (ModulationLanes, EveryPeriodicShapeGivesTheOscillatorsValueBitForBit)
{
    const double phases[] = { 0.0, 1.0e-9, 0.1, 0.25, 0.4999999999, 0.5, 0.5000000001, 0.75, 0.9999999, 1.0 };
    const double shifts[] = { 0.0, 0.0625, 0.1875, 0.25, -0.125 };

    for (auto phase : phases)
    {
        for (auto shift : shifts)
        {
            const auto otherPhase = 1.0 - phase * 0.37, otherShift = 0.25 - shift;
            expectLanesMatchTheOscillator<ModulationOscillator::sine> (phase, otherPhase, shift, otherShift);
            expectLanesMatchTheOscillator<ModulationOscillator::tri> (phase, otherPhase, shift, otherShift);
            expectLanesMatchTheOscillator<ModulationOscillator::saw> (phase, otherPhase, shift, otherShift);
            expectLanesMatchTheOscillator<ModulationOscillator::square> (phase, otherPhase, shift, otherShift);
        }
    }
}

// A step in line gives the oscillator's wrapped phase bit for bit: inside
// the cycle, onto its ends, across them once, by several cycles either way,
// and for a phase that went non-finite.
TEST (ModulationLanes, AStepWrapsThePhaseAsTheOscillatorDoes)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        double phase, increment;
    };
    const Case cases[] = {
        { 0.3, 0.01 }, { 0.99, 0.01 }, { 0.995, 0.01 }, { 1.0, 0.0 }, { 0.0, 0.0 }, { 0.0, -0.01 },
        { 0.999999999, 2.0e-9 }, { 0.5, 2.7 }, { 0.2, -3.4 }, { 0.7, 1.3 }, { nan, 0.01 }, { 0.5, infinity },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bitsOfDouble (modulationlanes::stepPhase (c.phase, c.increment)), bitsOfDouble (oscmath::wrapUnitPhase (c.phase + c.increment)))
            << c.phase << " + " << c.increment;
}

// Two sines' modulation run with AVX (two calls a register) sounds exactly as
// the narrow run: chorus and flutter, stereo and mono, with and without the
// second channel's phase offsets (two oscillator steps a call), for blocks of
// odd and even lengths, bit for bit, and skipped silence leaves both alike.
TEST (ModulationLanes, TwoSinesSoundTheSameNarrowAndWide)
{
    if (! WideLanes::processorHasAvx())
        GTEST_SKIP() << "no AVX on this processor";

    struct Case
    {
        float rate1, rate2, phase1, phase2;
        int channels, blockSize;
    };
    const Case cases[] = {
        { 1.0f, 0.37f, 0.0f, 0.0f, 2, 512 }, { 7.5f, 2.0f, 0.25f, 0.5f, 2, 301 },
        { 300.0f, 40.0f, 0.0f, 0.75f, 1, 127 }, { 2000.0f, 0.1f, 0.5f, 0.0f, 2, 1 },
    };
    const auto input = makeNoise (2, 12000, 0.5f);

    for (const auto& c : cases)
    {
        for (const bool flutter : { false, true })
        {
            SCOPED_TRACE (testing::Message() << (flutter ? "flutter" : "chorus") << " rates " << c.rate1 << ", " << c.rate2
                                             << " channels " << c.channels << " blocks of " << c.blockSize);
            const auto renderWith = [&] (bool wide)
            {
                modulationlanes::lanes.allow (wide);
                ChorusModule::Settings chorusSettings;
                FlutterModule::Settings flutterSettings;
                for (ModulatedDelay::Settings* s : { (ModulatedDelay::Settings*) &chorusSettings, (ModulatedDelay::Settings*) &flutterSettings })
                {
                    s->osc1Shape = s->osc2Shape = ModulationOscillator::sine;
                    s->osc1Rate = c.rate1;
                    s->osc2Rate = c.rate2;
                    s->osc1Depth = 0.05f;
                    s->osc2Depth = 0.03f;
                    s->osc1Phase = c.phase1;
                    s->osc2Phase = c.phase2;
                }

                Buffer audio (c.channels, input.getNumSamples());
                for (int ch = 0; ch < c.channels; ++ch)
                    audio.copyFrom (ch, 0, input, ch, 0, input.getNumSamples());
                const auto run = [&] (auto& module, const auto& settings)
                {
                    module.prepare (48000.0, juce::jmax (c.blockSize, 64));
                    render (module, audio, c.blockSize, [&] (int) { module.setParameters (settings); });
                    module.skip (777, c.channels);
                    Buffer after (c.channels, 600);
                    after.clear();
                    after.setSample (0, 10, 0.9f);
                    render (module, after, c.blockSize, [&] (int) { module.setParameters (settings); });
                    for (int ch = 0; ch < c.channels; ++ch)
                        audio.addFrom (ch, 0, after, ch, 0, 600);
                };
                if (flutter)
                {
                    FlutterModule module;
                    run (module, flutterSettings);
                }
                else
                {
                    ChorusModule module;
                    run (module, chorusSettings);
                }
                return audio;
            };

            const auto narrow = renderWith (false);
            const auto wide = renderWith (true);
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_EQ (std::memcmp (narrow.getReadPointer (ch), wide.getReadPointer (ch), sizeof (float) * (size_t) narrow.getNumSamples()), 0)
                    << "channel " << ch;
            EXPECT_GT (peak (narrow), 0.1f);
        }
    }
    modulationlanes::lanes.allow (true);
}
