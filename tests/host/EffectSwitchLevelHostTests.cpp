// An effect switched on or off by the host while a note sounds leaves no hole
// in the level: the output's envelope (Hilbert, in 1 ms means) never stays
// more than 6 dB under the lower of the steady levels before and after the
// switch for 3 ms or more, for each of the six effects, switched on and off,
// at 44.1, 48 and 192 kHz and in blocks of 64, 512 and 2048.
#include "EnvelopeMeasure.h"
#include "HostTestSupport.h"

#include <iostream>

using namespace hosttest;
using hilbert::holeIn;
using hilbert::steadyLevelDb;

namespace
{
// An effect with the seconds its sound takes to come in (its longest line
// read, every reverb line's first answer) and those it then takes to hold
// still enough to measure.
struct SwitchedEffect
{
    const char* onSwitch;
    double comesIn;
    double settles;
};

const SwitchedEffect switchedEffects[] = {
    { "SATURATIONBYPASS", 0.0, 0.05 }, { "FILTERBYPASS", 0.0, 0.05 }, { "CHORUSBYPASS", 0.05, 0.1 },
    { "FLUTTERBYPASS", 0.06, 0.1 },    { "DELAYBYPASS", 0.1, 0.1 },   { "REVERBBYPASS", 0.08, 0.4 },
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
        const auto r = render (*plugin, format, at, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } }, switches);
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
            const auto envelope = hilbert::millisecondsDb (r.out, c, format.rate);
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
                EXPECT_LT (on.longestMs, hilbert::shortestHeardHoleMs) << effect.onSwitch << " on, channel " << c;
                EXPECT_LT (off.longestMs, hilbert::shortestHeardHoleMs) << effect.onSwitch << " off, channel " << c;
            }
        }
    }
}
