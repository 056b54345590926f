// An effect switched on or off by the host while a note sounds leaves no hole
// in the level: the output's envelope (Hilbert, in 1 ms means) never stays
// more than 6 dB under the lower of the steady levels before and after the
// switch for 3 ms or more, for each of the six effects, switched on and off,
// at 44.1, 48 and 192 kHz and in blocks of 64, 512 and 2048. And the reverb
// switched on under a held chord never leaves it more than 6 dB under the
// dry chord for 3 ms or more while its own sound builds.
#include "HostTestSupport.h"

#include <complex>
#include <iostream>

using namespace hosttest;

namespace
{
// The magnitude of the channel's analytic signal (its Hilbert envelope),
// averaged over consecutive windows of 1 ms, in dB.
std::vector<double> envelopeMillisecondsDb (const juce::AudioBuffer<float>& buffer, int channel, double rate)
{
    const int length = buffer.getNumSamples();
    int order = 1;
    while ((1 << order) < length)
        ++order;
    const int size = 1 << order;

    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> time ((size_t) size), spectrum ((size_t) size);
    for (int i = 0; i < length; ++i)
        time[(size_t) i] = buffer.getSample (channel, i);
    fft.perform (time.data(), spectrum.data(), false);

    // Positive frequencies doubled, negative ones gone.
    for (int k = 1; k < size / 2; ++k)
        spectrum[(size_t) k] *= 2.0f;
    for (int k = size / 2 + 1; k < size; ++k)
        spectrum[(size_t) k] = 0.0f;
    fft.perform (spectrum.data(), time.data(), true);

    const int window = (int) std::lround (0.001 * rate);
    std::vector<double> means;
    for (int from = 0; from + window <= length; from += window)
    {
        double sum = 0.0;
        for (int i = from; i < from + window; ++i)
            sum += std::abs (time[(size_t) i]);
        means.push_back (juce::Decibels::gainToDecibels (sum / window, -240.0));
    }
    return means;
}

// The level of the 1 ms means [from, to): that of their mean amplitude.
double steadyLevelDb (const std::vector<double>& envelopeDb, int from, int to)
{
    double sum = 0.0;
    for (int ms = from; ms < to; ++ms)
        sum += juce::Decibels::decibelsToGain (envelopeDb[(size_t) ms], -240.0);
    return juce::Decibels::gainToDecibels (sum / std::max (1, to - from), -240.0);
}

// The deepest 1 ms mean of [from, to) under the level, and the longest run
// of means more than 6 dB under it.
struct Hole
{
    double underDb = 0.0;
    int longestMs = 0;
};

Hole holeIn (const std::vector<double>& envelopeDb, int from, int to, double levelDb)
{
    Hole hole;
    int run = 0;
    for (int ms = from; ms < to; ++ms)
    {
        const double under = levelDb - envelopeDb[(size_t) ms];
        hole.underDb = std::max (hole.underDb, under);
        run = under > 6.0 ? run + 1 : 0;
        hole.longestMs = std::max (hole.longestMs, run);
    }
    return hole;
}

// An effect with the seconds its sound takes to come in (its longest line
// read, every reverb line's first answer) and those it then takes to hold
// still enough to measure. (The reverb holds the note up until its own
// sound is 3 dB over it, which its sound of a sine may never be: then for
// eight times the 88 ms until its lines answer, after which it settles.)
struct SwitchedEffect
{
    const char* onSwitch;
    double comesIn;
    double settles;
};

const SwitchedEffect switchedEffects[] = {
    { "SATURATIONBYPASS", 0.0, 0.05 }, { "FILTERBYPASS", 0.0, 0.05 }, { "CHORUSBYPASS", 0.05, 0.1 },
    { "FLUTTERBYPASS", 0.06, 0.1 },    { "DELAYBYPASS", 0.1, 0.1 },   { "REVERBBYPASS", 0.08, 1.0 },
};

// The effects at their defaults but for two: the delay's echo comes after
// 0.1 s (at its default 0.5 s the test would take longer, and nothing else
// changes), and the reverb's lines are not modulated: modulated, its own
// steady sound of one sine beats by tens of dB, so no level of it holds
// still to compare with.
std::vector<Setting> heldSineAndEffects()
{
    auto patch = heldSine();
    patch.insert (patch.end(), { { "DELAYRATEL", 0.2f }, { "DELAYRATER", 0.2f }, { "REVERBMODDEPTH", 0.0f } });
    return patch;
}

const Format levelFormats[] = { { 44100.0, 64 }, { 44100.0, 512 }, { 44100.0, 2048 },
                                { 48000.0, 64 }, { 48000.0, 512 }, { 48000.0, 2048 },
                                { 192000.0, 64 }, { 192000.0, 512 }, { 192000.0, 2048 } };
} // namespace

TEST (EffectSwitchLevelHost, SwitchingAnEffectUnderAHeldNoteLeavesNoHoleAndNoClick)
{
    // A held A4 sine; the host switches the six effects on and off one after
    // the other. The steady levels: the dry note before the switch-on, the
    // effect's sound before the switch-off, the dry note after it. A
    // switch-on is looked at until the effect's sound is in and 40 ms more,
    // a switch-off for 50 ms. The flutter switched on fell 52 to 89 dB for
    // 15 to 24 ms (its empty line delivered nothing while the dry note faded
    // out), the chorus 12 to 13 dB for 6 to 7 ms, the reverb 11 dB for 75 ms
    // (its allpass lines' direct paths alone, until their first answers),
    // the delay 6.02 dB until its first echo; switched off, the flutter fell
    // 6 to 20 dB for up to 5 ms (a 10 ms crossfade between the note and its
    // delayed copy, out of phase).
    constexpr double firstAt = 0.2, steady = 0.08, lookedOff = 0.05, dryAgain = 0.12;
    for (const auto& format : levelFormats)
    {
        SCOPED_TRACE (traceOf (format));
        auto plugin = pluginWith (format, heldSineAndEffects());
        ASSERT_NE (plugin, nullptr);

        std::vector<BetweenBlocks> switches;
        double at = firstAt;
        for (const auto& effect : switchedEffects)
        {
            switches.push_back (setAt (at, effect.onSwitch, 1.0f));
            at += effect.comesIn + effect.settles + steady + 0.02;
            switches.push_back (setAt (at, effect.onSwitch, 0.0f));
            at += dryAgain;
        }
        // (a switch lands on the first block boundary after its time, up to
        // 46 ms late in blocks of 2048: the render runs on by that much, so
        // that the windows after the last switch lie inside it)
        const auto r = render (*plugin, format, at + 0.05, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } },
                               switches);
        ASSERT_EQ (r.changedAt.size(), switches.size());

        // And without a click: the largest step from the switch until the
        // effect's sound is in (or, switched off, 50 ms on) stays near the
        // steady sound's on either side.
        for (size_t e = 0; e < std::size (switchedEffects); ++e)
        {
            const auto on = steps::measureTransition (r.out, r.changedAt[2 * e], format.rate, switchedEffects[e].comesIn + 0.04, 0.06);
            const auto off = steps::measureTransition (r.out, r.changedAt[2 * e + 1], format.rate, lookedOff, 0.06);
            EXPECT_LE (on.ratio(), steps::boundOverSteady) << switchedEffects[e].onSwitch << " on";
            EXPECT_LE (off.ratio(), steps::boundOverSteady) << switchedEffects[e].onSwitch << " off";
        }

        const auto msOf = [&] (int sample) { return (int) (sample * 1000.0 / format.rate); };
        const auto ms = [] (double seconds) { return (int) std::lround (seconds * 1000.0); };
        for (int c = 0; c < 2; ++c)
        {
            const auto envelope = envelopeMillisecondsDb (r.out, c, format.rate);
            for (size_t e = 0; e < std::size (switchedEffects); ++e)
            {
                const auto& effect = switchedEffects[e];
                const int onMs = msOf (r.changedAt[2 * e]), offMs = msOf (r.changedAt[2 * e + 1]);
                const double dry = steadyLevelDb (envelope, onMs - ms (steady) - 10, onMs - 10);
                const double sounding = steadyLevelDb (envelope, offMs - ms (steady) - 10, offMs - 10);
                const double dryAfter = steadyLevelDb (envelope, offMs + ms (lookedOff), offMs + ms (dryAgain) - 5);
                const double lowerOn = std::min (dry, sounding), lowerOff = std::min (sounding, dryAfter);
                const int inMs = onMs + ms (effect.comesIn + 0.04);
                const auto on = holeIn (envelope, onMs, inMs, lowerOn);
                const auto then = holeIn (envelope, inMs, offMs - ms (steady) - 10, lowerOn);
                const auto off = holeIn (envelope, offMs, offMs + ms (lookedOff), lowerOff);

                std::cout << "[ figures  ] " << traceOf (format) << ", " << effect.onSwitch << ", channel " << c
                          << ": steady " << dry << " / " << sounding << " / " << dryAfter << " dB; switched on "
                          << on.underDb << " dB under, " << on.longestMs << " ms past 6 dB; off " << off.underDb
                          << " dB under, " << off.longestMs << " ms past 6 dB; once in, its own sound " << then.underDb
                          << " dB under, " << then.longestMs << " ms past 6 dB" << std::endl;
                EXPECT_LT (on.longestMs, 3) << effect.onSwitch << " on, channel " << c;
                EXPECT_LT (off.longestMs, 3) << effect.onSwitch << " off, channel " << c;
            }
        }
    }
}

namespace
{
// A held chord the reverb is switched on under, and how long its sound takes
// to come in and build until it holds the chord up by itself.
struct ChordScene
{
    const char* name;
    std::vector<Setting> patch;
    double buildsUp;   // seconds after the switch
};

// One saw per note, every effect off.
std::vector<Setting> sawChord()
{
    auto patch = singleSaw();
    patch.push_back ({ "OUTGAIN", 0.3f });
    for (const auto* id : onSwitchIds)
        patch.push_back ({ id, 0.0f });
    return patch;
}

// The default patch, its oscillators started at fixed phases so that every
// run renders alike.
std::vector<Setting> defaultPatch()
{
    return { { "RANDOMOSCPHASE", 0.0f } };
}

// The reverb's longest lines: each answers after about 0.6 s.
std::vector<Setting> withLongLines (std::vector<Setting> patch)
{
    patch.push_back ({ "REVERBDELMULT", 1.0f });
    return patch;
}

// The first sample where two renders differ (their length if none).
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;
    return a.getNumSamples();
}

// The deepest 1 ms mean of [from, to) under the dry chord, and the longest
// run more than 6 dB under it. The dry chord's level is its steady level,
// or its own envelope where that is lower: a chord's partials beat, and its
// 1 ms envelope dips 7 to 9 dB under its steady level for up to 3 ms by
// itself, as often as every 15 ms, with nothing switched.
Hole holeUnderDry (const std::vector<double>& envelopeDb, const std::vector<double>& dryEnvelopeDb, int from, int to,
                   double dryLevelDb)
{
    std::vector<double> lifted;
    for (int ms = from; ms < to; ++ms)
        lifted.push_back (envelopeDb[(size_t) ms] - std::min (0.0, dryEnvelopeDb[(size_t) ms] - dryLevelDb));
    return holeIn (lifted, 0, (int) lifted.size(), dryLevelDb);
}
} // namespace

TEST (EffectSwitchLevelHost, TheReverbSwitchedOnUnderAHeldChordNeverDucksIt)
{
    // A held C3 C4 E4 G4; the host switches the reverb on at 0.5 s. Until its
    // lines have answered the chord passes untouched; then its output takes
    // over. There the dry part fell to its share, 1 − REVERBDRYWET (7 dB
    // under at the default 0.56), while the reverb's own sound of the chord
    // was still building: its 1 ms envelope fell 13 to 15 dB under the dry
    // chord, in runs of 3 to 5 ms, for about 60 ms at the default lines,
    // and 14 to 20 dB for more than a second at the longest. Once built, the
    // reverb's own sound of the chord is 4 to 14 dB above the dry chord.
    struct Case
    {
        ChordScene scene;
        Format format;
    };
    const Case cases[] = {
        { { "saw chord", sawChord(), 0.6 }, { 44100.0, 64 } },
        { { "saw chord", sawChord(), 0.6 }, { 192000.0, 2048 } },
        { { "saw chord, long lines", withLongLines (sawChord()), 3.5 }, { 48000.0, 512 } },
        { { "default patch", defaultPatch(), 0.6 }, { 48000.0, 2048 } },
        { { "default patch", defaultPatch(), 0.6 }, { 96000.0, 64 } },
        { { "default patch, long lines", withLongLines (defaultPatch()), 3.5 }, { 44100.0, 2048 } },
    };

    constexpr double switchAt = 0.5, steady = 0.08;
    Events chord;
    for (const int note : { 48, 60, 64, 67 })
        chord.push_back ({ 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scene.name) + ", " + traceOf (c.format));
        auto plugin = pluginWith (c.format, c.scene.patch);
        auto unswitched = pluginWith (c.format, c.scene.patch);
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (unswitched, nullptr);
        const double end = switchAt + c.scene.buildsUp + steady;
        const auto r = render (*plugin, c.format, end, chord, { setAt (switchAt, "REVERBBYPASS", 1.0f) });
        const auto dry = render (*unswitched, c.format, end, chord);
        ASSERT_EQ (r.changedAt.size(), 1u);

        // The chord passes untouched until the reverb takes over, so the
        // switch itself cannot click; nor does the takeover. Its steps are
        // held against the chord's own: the steady ones before and after
        // it, and the largest the dry chord takes in the same 20 ms (now and
        // then the saws' edges fall together, at 192 kHz twice the steady
        // figure).
        const int switched = r.changedAt[0], takeover = firstDifference (r.out, dry.out);
        ASSERT_GT (takeover, switched);
        ASSERT_LT (takeover, r.out.getNumSamples() - samplesOf (c.format, steady));
        auto step = steps::measureEvent (r.out, takeover, c.format.rate, 0.06, 0.02);
        step.steady = std::max (step.steady, eventStepOf (dry, c.format, takeover));
        EXPECT_LE (step.ratio(), steps::boundOverSteady) << "at the takeover";

        const auto ms = [&] (int sample) { return (int) (sample * 1000.0 / c.format.rate); };
        const int onMs = ms (switched), builtMs = onMs + (int) std::lround (c.scene.buildsUp * 1000.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto envelope = envelopeMillisecondsDb (r.out, channel, c.format.rate);
            const auto dryEnvelope = envelopeMillisecondsDb (dry.out, channel, c.format.rate);
            const double dryLevel = steadyLevelDb (dryEnvelope, onMs - 10 - (int) (steady * 1000.0), onMs - 10);
            const auto hole = holeUnderDry (envelope, dryEnvelope, onMs, builtMs, dryLevel);
            // (the issue's own figure, against the steady level alone, and the
            // dry chord's by the same measure)
            const auto underSteady = holeIn (envelope, onMs, builtMs, dryLevel);
            const auto dryUnderSteady = holeIn (dryEnvelope, onMs, builtMs, dryLevel);
            // (and the lowest level of any 20 ms, as a dip is heard)
            double lowest = 0.0, dryLowest = 0.0;
            for (int ms = onMs; ms + 20 <= builtMs; ++ms)
            {
                lowest = std::min (lowest, steadyLevelDb (envelope, ms, ms + 20) - dryLevel);
                dryLowest = std::min (dryLowest, steadyLevelDb (dryEnvelope, ms, ms + 20) - dryLevel);
            }

            std::cout << "[ figures  ] reverb on under a chord, " << c.scene.name << ", " << traceOf (c.format)
                      << ", channel " << channel << ": taken over after " << (takeover - switched) * 1000.0 / c.format.rate
                      << " ms; under the dry chord " << hole.underDb << " dB at most, " << hole.longestMs
                      << " ms past 6 dB; under its steady level " << underSteady.underDb << " dB, "
                      << underSteady.longestMs << " ms (the dry chord " << dryUnderSteady.underDb << " dB, "
                      << dryUnderSteady.longestMs << " ms); lowest 20 ms " << lowest << " dB (the dry chord "
                      << dryLowest << " dB); once built "
                      << steadyLevelDb (envelope, builtMs, builtMs + (int) (steady * 1000.0)) - dryLevel
                      << " dB; takeover step " << step.ratio() << std::endl;
            EXPECT_LT (hole.longestMs, 3) << "channel " << channel;
        }
    }
}
