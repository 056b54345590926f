// An effect that starts (the host prepares the plug-in, loads a state, or
// switches the effect on for the first time) sounds from its first second as
// it does later: a note 0.05 s after the start and one 4 s after it come back
// alike. And a first switch-on by host automation under a held note fades the
// effect in without a click, as switching it off again fades it out.
#include "HostTestSupport.h"

#include <iostream>

using namespace hosttest;

namespace
{
// An effect alone, set so that it holds still once settled: what it does to a
// note then depends only on the note, never on when the note comes.
struct StillEffect
{
    const char* name;
    const char* onSwitch;
    std::vector<Setting> settings;   // what the note is heard through
    std::vector<Setting> before;     // other settings, played before a state load
};

const StillEffect stillEffects[] = {
    { "delay", "DELAYBYPASS", { { "DELAYDRYWET", 1.0f }, { "DELAYFEEDBACK", 0.0f } }, { { "DELAYRATEL", 1.2f }, { "DELAYRATER", 1.2f } } },
    { "reverb", "REVERBBYPASS", { { "REVERBMODDEPTH", 0.0f } }, { { "REVERBDELAY", 0.2f }, { "REVERBPREDELAY", 0.3f } } },
    { "chorus", "CHORUSBYPASS", { { "CHORUSOSC1FREQ", 0.0f }, { "CHORUSOSC2FREQ", 0.0f } }, { { "CHORUSOSC1DEPTH", 0.15f } } },
    { "flutter", "FLUTTERBYPASS", { { "FLUTTEROSC1FREQ", 0.0f }, { "FLUTTEROSC2FREQ", 0.0f } }, { { "FLUTTEROSC1DEPTH", 0.15f } } },
};

std::vector<Setting> patchOf (const StillEffect& effect, bool on, bool withBefore)
{
    auto patch = heldSine();
    patch.insert (patch.end(), effect.settings.begin(), effect.settings.end());
    if (withBefore)
        patch.insert (patch.end(), effect.before.begin(), effect.before.end());
    patch.push_back ({ effect.onSwitch, on ? 1.0f : 0.0f });
    return patch;
}

enum class Start
{
    prepared,
    stateLoaded,
    switchedOn
};

const char* nameOf (Start start)
{
    return start == Start::prepared ? "after preparation" : (start == Start::stateLoaded ? "after a state load" : "at a first switch-on");
}

// What a short A4 played `after` seconds past the effect's start sounds like
// through it: the output from the note's first sample for `length` seconds.
juce::AudioBuffer<float> noteAfterStart (const StillEffect& effect, Start start, double after, double length)
{
    const Format format { 48000.0, 512 };
    // Before a load or a switch the plug-in has played for a second.
    const double lead = start == Start::prepared ? 0.0 : 1.0;

    auto plugin = pluginWith (format, patchOf (effect, start != Start::switchedOn, start == Start::stateLoaded));
    if (plugin == nullptr)
        return {};

    std::vector<BetweenBlocks> changes;
    if (start == Start::stateLoaded)
    {
        auto source = pluginWith (format, patchOf (effect, true, false));
        if (source == nullptr)
            return {};
        changes.push_back (loadAt (lead, stateOf (*source)));
    }
    else if (start == Start::switchedOn)
    {
        changes.push_back (setAt (lead, effect.onSwitch, 1.0f));
    }

    // The start lands on a block boundary; the note counts from there.
    const int startSample = (samplesOf (format, lead) + format.block - 1) / format.block * format.block;
    const int noteAt = startSample + samplesOf (format, after);
    const Events note { { noteAt, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) },
                        { noteAt + samplesOf (format, 0.02), juce::MidiMessage::noteOff (1, 69) } };
    const auto r = render (*plugin, format, (noteAt + samplesOf (format, length)) / format.rate + 0.01, note, changes);

    juce::AudioBuffer<float> heard (2, samplesOf (format, length));
    for (int c = 0; c < 2; ++c)
        heard.copyFrom (c, 0, r.out, c, noteAt, heard.getNumSamples());
    return heard;
}

// The first sample louder than a thousandth of the loudest, or −1.
int onsetOf (const juce::AudioBuffer<float>& heard)
{
    const float threshold = 1.0e-3f * std::max (heard.getMagnitude (0, 0, heard.getNumSamples()), 1.0e-9f);
    for (int i = 0; i < heard.getNumSamples(); ++i)
        if (std::abs (heard.getSample (0, i)) > threshold || std::abs (heard.getSample (1, i)) > threshold)
            return i;
    return -1;
}

// The RMS of a − b over both channels, in dB.
double differenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    auto difference = a;
    for (int c = 0; c < 2; ++c)
        difference.addFrom (c, 0, b, c, 0, b.getNumSamples(), -1.0f);
    return steps::levelDb (difference, 0, difference.getNumSamples());
}
} // namespace

TEST (EffectStartHost, ANoteSoonAfterAnEffectStartsSoundsAsOneLongAfter)
{
    // The delay's time glided up from 0 (its first echo came 0.357 s after a
    // note 0.05 s in, 0.500 s after one 4 s in) and the reverb's, chorus's
    // and flutter's lines swept in over about two seconds.
    constexpr double length = 0.6;
    for (const auto& effect : stillEffects)
        for (const auto start : { Start::prepared, Start::stateLoaded, Start::switchedOn })
        {
            SCOPED_TRACE (juce::String (effect.name) + " " + nameOf (start));
            const auto soon = noteAfterStart (effect, start, 0.05, length);
            const auto late = noteAfterStart (effect, start, 4.0, length);
            ASSERT_EQ (soon.getNumSamples(), late.getNumSamples());

            const double level = steps::levelDb (late, 0, late.getNumSamples());
            const double difference = differenceDb (soon, late);
            // Only the delay's echo is heard (all wet): it comes at the same time.
            const bool echoes = juce::String (effect.name) == "delay";
            const int soonEcho = onsetOf (soon), lateEcho = onsetOf (late);
            std::cout << "[ figures  ] " << effect.name << " " << nameOf (start) << ": the note 0.05 s in differs from one 4 s in by "
                      << difference << " dB (level " << level << " dB)";
            if (echoes)
                std::cout << "; first echo " << soonEcho / 48000.0 << " s against " << lateEcho / 48000.0 << " s";
            std::cout << std::endl;

            EXPECT_GT (level, -60.0);
            EXPECT_LT (difference, -90.0);
            if (echoes)
            {
                EXPECT_GT (lateEcho, 0);
                EXPECT_NEAR (soonEcho, lateEcho, 48) << "within 1 ms";
            }
        }
}

TEST (EffectStartHost, AFirstSwitchOnUnderAHeldSineAndTheSwitchOffFadeWithoutAClick)
{
    // A held C3 alone; the host switches one effect on for the first time,
    // then off again. The largest step from the switch until the effect's
    // sound is in (its modulated lines heard, its cutoff in place) stays near
    // the steady sound's, before or after. Switched on, the chorus and the
    // flutter stepped 17 and 25 times the held sound's step one block after
    // the switch at 48 kHz in blocks of 512, 27 and 39 times at 192 kHz in
    // blocks of 2048 (their first block's copy into the line faded out on
    // the left), the filter 3.5 times (its cutoff stepping up from 0 block
    // by block); switched off, the reverb 2.2 to 5.8 times (a thump its
    // start had left in its lines).
    constexpr double onAt = 0.2, coming = 0.2, offAt = 0.6, going = 0.1, steady = 0.1;
    for (const auto& format : formats)
        for (const auto* id : onSwitchIds)
        {
            SCOPED_TRACE (traceOf (format) + ", " + id);
            auto plugin = pluginWith (format, heldSine());
            ASSERT_NE (plugin, nullptr);
            // (a switch lands on the first block boundary after its time)
            const auto r = render (*plugin, format, offAt + going + steady + format.block / format.rate + 0.01,
                                   { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) } },
                                   { setAt (onAt, id, 1.0f), setAt (offAt, id, 0.0f) });
            ASSERT_EQ (r.changedAt.size(), 2u);

            const auto on = steps::measureTransition (r.out, r.changedAt[0], format.rate, coming, steady);
            const auto off = steps::measureTransition (r.out, r.changedAt[1], format.rate, going, steady);
            std::cout << "[ figures  ] " << traceOf (format) << ", " << id << ": switched on " << on.ratio()
                      << " x, off " << off.ratio() << " x the steady step" << std::endl;
            EXPECT_LE (on.ratio(), steps::boundOverSteady) << "on: step " << on.event << " against a steady " << on.steady;
            EXPECT_LE (off.ratio(), steps::boundOverSteady) << "off: step " << off.event << " against a steady " << off.steady;
        }
}
