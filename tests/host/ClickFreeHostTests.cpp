// What a musician does while notes sound (moves or switches an effect, loads
// a state, plays more notes than there are voices) never clicks: around each
// event the largest step from one sample to the next stays near the held
// sound's, at 48 and 192 kHz and at small and large blocks, and the sound
// keeps its level.
#include "HostTestSupport.h"
#include "StepMeasure.h"

using namespace hosttest;

namespace
{
// The held sine quiet enough for a chord on every voice, with the release given.
std::vector<Setting> chordSine (float release)
{
    auto patch = heldSine (0.08f);
    patch.push_back ({ "RELEASE", release });
    return patch;
}

juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage noteOff (int note) { return juce::MidiMessage::noteOff (1, note); }
} // namespace

TEST (ClickFreeHost, SwitchingAnEffectOnAndOffUnderAHeldNoteCrossfades)
{
    // Each effect at its defaults, switched on then off under a held A4. A
    // hard switch stepped by 0.12 to 0.21 against a normal 0.01 to 0.02.
    for (const auto& format : formats)
        for (const auto* id : onSwitchIds)
        {
            SCOPED_TRACE (traceOf (format) + ", " + id);
            auto plugin = pluginWith (format, heldSine());
            ASSERT_NE (plugin, nullptr);
            const auto r = render (*plugin, format, 0.8, { { 0, noteOn (69) } },
                                   { setAt (0.25, id, 1.0f), setAt (0.55, id, 0.0f) });

            // The effect's own sound may step further than the plain sine.
            const float plain = steadyOf (r, format, 0.1, 0.24);
            const float withEffect = steadyOf (r, format, 0.3, 0.54);
            expectNoClick (r, format, r.changedAt[0], std::max (plain, withEffect), "switched on");
            expectNoClick (r, format, r.changedAt[1], std::max (plain, withEffect), "switched off");

            // Still the note after both switches, and the dry note once off again.
            EXPECT_GT (steps::levelDb (r.out, samplesOf (format, 0.3), samplesOf (format, 0.2)), -30.0);
            EXPECT_NEAR (steps::levelDb (r.out, samplesOf (format, 0.65), samplesOf (format, 0.1)),
                         steps::levelDb (r.out, samplesOf (format, 0.1), samplesOf (format, 0.1)), 1.0);
        }
}

TEST (ClickFreeHost, AMovedEffectRingsOnWhereItNowRuns)
{
    // Delay, reverb and chorus on; a 0.15 s note rings in their tails when
    // the host moves the reverb onto the saturation's position. It used to
    // lose 6 dB of tail there and step by ten times the tail's own steps.
    // The new order changes the sound: the reverb's tail now passes the
    // delay (half of it dry, its echoes still to come) and the echoes
    // already in the delay's line no longer pass the reverb, so the first
    // 0.2 s run 1 to 2 dB below the unmoved chain's (and below the new order
    // played from the start). A lost reverb tail leaves 9 to 11 dB less.
    const std::vector<Setting> tails { { "DELAYBYPASS", 1.0f }, { "REVERBBYPASS", 1.0f }, { "CHORUSBYPASS", 1.0f },
                                       { "DELAYRATEL", 0.12f }, { "DELAYRATER", 0.12f }, { "DELAYFEEDBACK", 0.5f } };
    for (const auto& format : formats)
    {
        SCOPED_TRACE (traceOf (format));
        auto patch = heldSine();
        patch.insert (patch.end(), tails.begin(), tails.end());
        const Events note { { 0, noteOn (69) }, { samplesOf (format, 0.15), noteOff (69) } };

        auto moved = pluginWith (format, patch);
        auto still = pluginWith (format, patch);
        auto dropped = pluginWith (format, patch);
        ASSERT_NE (moved, nullptr);
        ASSERT_NE (still, nullptr);
        ASSERT_NE (dropped, nullptr);
        const auto r = render (*moved, format, 0.9, note, { setAt (0.3, "REVERB_POSITION", 0.0f) });
        const auto twin = render (*still, format, 0.9, note);
        const auto lost = render (*dropped, format, 0.9, note, { setAt (0.3, "REVERBBYPASS", 0.0f) });

        // Against the note's own steps, or the unmoved tails' around the move
        // where those step further (the reverb's, at its default feedback).
        const int at = r.changedAt[0];
        const float steady = std::max (steadyOf (twin, format, 0.05, 0.14), steadyOf (twin, format, 0.2, 0.5));
        expectNoClick (r, format, at, steady, "the reverb moved");
        // The new order feeds one tail into the other, never loses one.
        const int after = samplesOf (format, 0.2), tail = samplesOf (format, 0.6);
        EXPECT_GT (steps::levelDb (r.out, at, tail), steps::levelDb (lost.out, at, tail) + 6.0);
        EXPECT_EQ (steps::longestSilence (r.out, at, after), 0);
    }
}

TEST (ClickFreeHost, AnEffectMovedPastSwitchedOffOnesKeepsItsTailsLevel)
{
    // With every other effect off the order changes nothing a musician hears:
    // a tail moved to the chain's other end rings on at its own level.
    struct Case
    {
        const char* onSwitch;
        const char* position;
        float movedTo;
    };
    const Case cases[] = { { "DELAYBYPASS", "DELAY_POSITION", 0.0f }, { "REVERBBYPASS", "REVERB_POSITION", 0.0f },
                           { "CHORUSBYPASS", "CHORUS_POSITION", 5.0f }, { "FLUTTERBYPASS", "FLUTTER_POSITION", 5.0f } };
    const Format scene[] = { { 48000.0, 512 }, { 192000.0, 2048 } };

    for (const auto& format : scene)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (traceOf (format) + ", " + c.position);
            auto patch = heldSine();
            patch.insert (patch.end(), { { c.onSwitch, 1.0f }, { "DELAYRATEL", 0.12f }, { "DELAYRATER", 0.12f },
                                         { "DELAYFEEDBACK", 0.5f } });
            const Events note { { 0, noteOn (69) }, { samplesOf (format, 0.15), noteOff (69) } };

            auto moved = pluginWith (format, patch);
            auto still = pluginWith (format, patch);
            ASSERT_NE (moved, nullptr);
            ASSERT_NE (still, nullptr);
            const auto r = render (*moved, format, 0.7, note, { setAt (0.3, c.position, c.movedTo) });
            const auto twin = render (*still, format, 0.7, note);

            const int at = r.changedAt[0];
            for (const double seconds : { 0.05, 0.2 })
            {
                const int length = samplesOf (format, seconds);
                EXPECT_NEAR (steps::levelDb (r.out, at, length), steps::levelDb (twin.out, at, length), 1.0)
                    << "over " << seconds << " s after the move";
            }
            expectNoClick (r, format, at, steadyOf (twin, format, 0.05, 0.14), "moved");
        }
}

TEST (ClickFreeHost, ReversingTheOrderOnePositionAtATimeKeepsTheTailsRinging)
{
    // Automation walks every effect to the opposite position, one write per
    // block, while the tails ring; the effects passed through collided
    // positions and used to leave 1.3 s of exact silence.
    const Format format { 48000.0, 512 };
    auto patch = heldSine();
    patch.insert (patch.end(), { { "DELAYBYPASS", 1.0f }, { "REVERBBYPASS", 1.0f }, { "CHORUSBYPASS", 1.0f },
                                 { "DELAYFEEDBACK", 0.5f }, { "DELAYRATEL", 0.12f }, { "DELAYRATER", 0.12f } });
    auto reversed = pluginWith (format, patch);
    auto still = pluginWith (format, patch);
    ASSERT_NE (reversed, nullptr);
    ASSERT_NE (still, nullptr);

    const char* const positionIds[] = { "SAT_POSITION", "FILTER_POSITION", "CHORUS_POSITION",
                                        "FLUTTER_POSITION", "DELAY_POSITION", "REVERB_POSITION" };
    std::vector<BetweenBlocks> walk;
    for (int i = 0; i < 6; ++i)
        walk.push_back (setAt (0.3 + 0.011 * i, positionIds[i], (float) (5 - i)));

    const Events note { { 0, noteOn (69) }, { samplesOf (format, 0.15), noteOff (69) } };
    const auto r = render (*reversed, format, 1.6, note, walk);
    const auto twin = render (*still, format, 1.6, note);

    const int from = samplesOf (format, 0.3), length = samplesOf (format, 1.2);
    EXPECT_EQ (steps::longestSilence (r.out, from, length), 0);
    EXPECT_GT (steps::levelDb (r.out, from, length), steps::levelDb (twin.out, from, length) - 1.5);
    // Against the note's own steps, or the unmoved tails' where those step
    // further: the echoes arriving around the last moves do (0.0096 in the
    // unmoved chain 20 ms after the reverb's move, against the note's 0.0045),
    // and the order taken within 6 ms brings them a few ms sooner.
    const float steady = std::max (steadyOf (twin, format, 0.05, 0.14), steadyOf (twin, format, 0.2, 0.5));
    for (size_t k = 0; k < r.changedAt.size(); ++k)
        expectNoClick (r, format, r.changedAt[k], steady, "move " + juce::String ((int) k));
}

TEST (ClickFreeHost, ADelayMovedOntoTheFiltersPositionUnderAHeldNoteKeepsItsEchoes)
{
    const Format format { 48000.0, 512 };
    auto patch = heldSine();
    patch.insert (patch.end(), { { "DELAYBYPASS", 1.0f }, { "DELAYFEEDBACK", 0.6f },
                                 { "DELAYRATEL", 0.1f }, { "DELAYRATER", 0.1f } });
    auto moved = pluginWith (format, patch);
    auto still = pluginWith (format, patch);
    ASSERT_NE (moved, nullptr);
    ASSERT_NE (still, nullptr);

    // A pulsing note, so the echoes are heard between its repeats.
    Events pulses;
    for (int k = 0; k < 8; ++k)
    {
        pulses.push_back ({ samplesOf (format, 0.2 * k), noteOn (69) });
        pulses.push_back ({ samplesOf (format, 0.2 * k + 0.03), noteOff (69) });
    }
    const auto r = render (*moved, format, 1.6, pulses, { setAt (0.5, "DELAY_POSITION", 1.0f) });
    const auto twin = render (*still, format, 1.6, pulses);
    const int at = r.changedAt[0], length = samplesOf (format, 0.3);
    EXPECT_NEAR (steps::levelDb (r.out, at, length), steps::levelDb (twin.out, at, length), 0.5);
}

TEST (ClickFreeHost, AStateLoadThatSwitchesAnEffectFadesInsteadOfCutting)
{
    // C4 and E4 held; the host loads a state that is the same sound with one
    // effect switched on, or off. It used to play a whole block of exact
    // zero and then step.
    const char* const switched[] = { "DELAYBYPASS", "REVERBBYPASS", "CHORUSBYPASS", "FILTERBYPASS" };
    const Events chord { { 0, noteOn (60) }, { 0, noteOn (64) } };

    for (const auto& format : formats)
        for (const auto* id : switched)
            for (const bool switchOn : { true, false })
            {
                SCOPED_TRACE (traceOf (format) + ", " + id + (switchOn ? " on" : " off"));
                auto from = heldSine (0.3f), to = heldSine (0.3f);
                (switchOn ? to : from).push_back ({ id, 1.0f });

                auto source = pluginWith (format, to);
                ASSERT_NE (source, nullptr);
                auto state = stateOf (*source);

                auto plugin = pluginWith (format, from);
                ASSERT_NE (plugin, nullptr);
                const auto r = render (*plugin, format, 0.6, chord, { loadAt (0.3, std::move (state)) });

                const int at = r.changedAt[0];
                const float steady = std::max (steadyOf (r, format, 0.15, 0.28), steadyOf (r, format, 0.45, 0.6));
                expectNoClick (r, format, at, steady, "the load");
                EXPECT_LT (steps::longestSilence (r.out, at - format.block, 2 * format.block + samplesOf (format, 0.02)), 8);
                // (the reverb's own mix takes 7 dB off the dry sound)
                EXPECT_GT (steps::levelDb (r.out, samplesOf (format, 0.45), samplesOf (format, 0.15)),
                           steps::levelDb (r.out, samplesOf (format, 0.15), samplesOf (format, 0.13)) - 12.0);
            }
}

TEST (ClickFreeHost, ANoteThatTakesASoundingVoiceFadesTheOldNoteOut)
{
    // Eight voices busy, held or releasing; a ninth note takes the oldest.
    // It used to cut that note at full level.
    struct Case
    {
        const char* name;
        bool released;
    };
    const Case cases[] = { { "held", false }, { "releasing", true } };
    const int chordNotes[] = { 57, 60, 62, 64, 67, 69, 71, 72 };

    for (const auto& format : formats)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (traceOf (format) + ", " + c.name);
            auto plugin = pluginWith (format, chordSine (2.0f));
            ASSERT_NE (plugin, nullptr);

            Events notes;
            for (const int note : chordNotes)
                notes.push_back ({ 0, noteOn (note) });
            if (c.released)
                for (const int note : chordNotes)
                    notes.push_back ({ samplesOf (format, 0.2), noteOff (note) });
            // Inside a block, as a played note lands.
            const int at = samplesOf (format, 0.3) + 37;
            notes.push_back ({ at, noteOn (76) });

            const auto r = render (*plugin, format, 0.5, notes);
            const float steady = std::max (steadyOf (r, format, 0.22, 0.28), steadyOf (r, format, 0.33, 0.45));
            expectNoClick (r, format, at, steady, "the stolen voice");

            // The new note sounds at once, its attack unhurried by the fade.
            const double hz = juce::MidiMessage::getMidiNoteInHertz (76);
            EXPECT_GT (toneLevel (r.out, 0, at + samplesOf (format, 0.01), 4096, format.rate, hz),
                       0.2 * toneLevel (r.out, 0, at + samplesOf (format, 0.1), 4096, format.rate, hz));
        }
}

TEST (ClickFreeHost, AFastPedalArpeggioStealsWithoutClicks)
{
    // Notes every 30 ms under the pedal fill the voices; the pedal lifts at
    // the very sample of a note-on, and the arpeggio goes on without it.
    const int pattern[] = { 57, 60, 64, 69, 72, 76, 81, 84, 79, 74, 67, 62 };
    for (const auto& format : formats)
    {
        SCOPED_TRACE (traceOf (format));
        auto patch = heldSine (0.1f);
        patch.push_back ({ "RELEASE", 1.0f });
        auto plugin = pluginWith (format, patch);
        ASSERT_NE (plugin, nullptr);

        Events notes { { 0, juce::MidiMessage::controllerEvent (1, 64, 127) } };
        std::vector<int> onsets;
        for (int k = 0; k < 36; ++k)
        {
            const int on = samplesOf (format, 0.03 * k) + 11;
            const int note = pattern[(size_t) k % std::size (pattern)];
            notes.push_back ({ on, noteOn (note) });
            notes.push_back ({ on + samplesOf (format, 0.02), noteOff (note) });
            onsets.push_back (on);
        }
        notes.push_back ({ onsets[20], juce::MidiMessage::controllerEvent (1, 64, 0) });

        const auto r = render (*plugin, format, 1.2, notes);
        // The arpeggio's steady sound is its own: notes coming and going.
        const float steady = steadyOf (r, format, 0.3, 1.1);
        for (size_t k = 8; k < onsets.size(); ++k)
            expectNoClick (r, format, onsets[k], steady, "note " + juce::String ((int) k));
    }
}

TEST (ClickFreeHost, TheSameReverbFeedbackByStateOrByAutomationRingsAlike)
{
    // A state that sets the feedback before the first block and the host
    // moving it there while playing give the same tail.
    const Format format { 48000.0, 512 };
    auto patch = heldSine();
    patch.push_back ({ "REVERBBYPASS", 1.0f });

    auto automated = pluginWith (format, patch);
    ASSERT_NE (automated, nullptr);
    play (*automated, 4, {}, format.block);
    setPlain (*automated, "REVERBFEEDBACK", 0.9f);
    play (*automated, 4, {}, format.block);

    // The loaded one, set before its preparation, plays as many blocks as
    // the automated one has, so both reverbs' modulation stands alike.
    auto loaded = restoredFrom (*automated, format);
    ASSERT_NE (loaded, nullptr);
    play (*loaded, 9, {}, format.block);

    const Events note { { 0, noteOn (69) }, { 4800, noteOff (69) } };
    const auto a = render (*automated, format, 3.0, note);
    const auto b = render (*loaded, format, 3.0, note);
    for (const double from : { 0.2, 0.8, 1.6, 2.4 })
    {
        SCOPED_TRACE (from);
        const double byAutomation = steps::levelDb (a.out, samplesOf (format, from), samplesOf (format, 0.4));
        EXPECT_GT (byAutomation, -100.0);
        EXPECT_NEAR (steps::levelDb (b.out, samplesOf (format, from), samplesOf (format, 0.4)), byAutomation, 0.1);
    }
}

TEST (ClickFreeHost, ReleasingANoteOnATakenVoiceIsAsSmoothAsAnyRelease)
{
    // Twelve notes a tenth of a second apart on eight voices: the last four
    // take the oldest voices while their keys are still held. One key is let
    // go at 2 s: on a voice of its own it releases; on a taken voice it sends
    // the voice back to the key held underneath, or, when that key went up
    // first, releases. In unison every voice holds every key, and letting go
    // the top one sends them all back to the one below. Under the sustain
    // pedal (down at 1.4 s) the key goes up at 1.8 s and all this happens
    // when the pedal lifts at 2 s. Letting go a key on a taken voice used to
    // start a note again with its phases reset, a step several times the
    // chord's own (in unison and at the pedal's release, 11 to 46 times).
    const int played[] = { 48, 52, 55, 57, 60, 62, 64, 67, 69, 71, 72, 76 };
    struct Case
    {
        const char* name;
        std::vector<int> released;   // the keys let go, the last at 2 s (or the pedal's release)
        int soundingAfter;           // the key the voice sounds afterwards (0: it releases)
        bool unison = false;
        bool pedal = false;
    };
    const Case cases[] = { { "its own voice", { 62 }, 0 },
                           { "a taken voice", { 76 }, 57 },
                           { "a taken voice whose first key went up", { 57, 76 }, 0 },
                           { "a unison voice", { 76 }, 72, true },
                           { "a taken voice at the pedal's release", { 76 }, 57, false, true },
                           { "a taken voice whose first key went up, at the pedal's release", { 57, 76 }, 0, false, true },
                           { "a unison voice at the pedal's release", { 76 }, 72, true, true } };
    const Format scene[] = { { 48000.0, 64 }, { 48000.0, 512 }, { 192000.0, 512 } };

    for (const auto& format : scene)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (traceOf (format) + ", a key on " + c.name);
            auto patch = chordSine (0.5f);
            patch.push_back ({ "UNISONVOICEMODE", c.unison ? 1.0f : 0.0f });
            auto plugin = pluginWith (format, patch);
            ASSERT_NE (plugin, nullptr);

            const auto pedal = [] (bool down) { return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0); };
            Events notes;
            for (size_t k = 0; k < std::size (played); ++k)
                notes.push_back ({ samplesOf (format, 0.1 * (double) k) + 37, noteOn (played[k]) });
            if (c.pedal)
                notes.push_back ({ samplesOf (format, 1.4) + 37, pedal (true) });
            for (size_t k = 0; k + 1 < c.released.size(); ++k)
                notes.push_back ({ samplesOf (format, 1.5) + 37, noteOff (c.released[k]) });
            const int at = samplesOf (format, 2.0) + 37;
            const int key = c.released.back();
            notes.push_back ({ c.pedal ? samplesOf (format, 1.8) + 37 : at, noteOff (key) });
            if (c.pedal)
                notes.push_back ({ at, pedal (false) });

            const auto r = render (*plugin, format, 2.25, notes);
            const auto event = steps::measureEvent (r.out, at, format.rate);
            std::cout << "[ figure   ] letting go a key on " << c.name << ", " << traceOf (format) << ": step "
                      << event.event << ", " << event.ratio() << " x the steady " << event.steady << std::endl;
            EXPECT_LE (event.ratio(), steps::boundOverSteady);

            // A note's level over the tenth of a second from the time given.
            const auto levelOf = [&] (int note, double seconds)
            {
                const double hz = juce::MidiMessage::getMidiNoteInHertz (note);
                return toneLevel (r.out, 0, samplesOf (format, seconds), samplesOf (format, 0.1), format.rate, hz);
            };
            if (c.soundingAfter != 0)
            {
                // Back on the key held underneath, at full level.
                EXPECT_GT (levelOf (c.soundingAfter, 2.05), 0.7 * levelOf (key, 1.85));
            }
            else
            {
                // Early in its half-second release, the note still rings.
                EXPECT_GT (levelOf (key, 2.02), 0.4 * levelOf (key, 1.85));
            }
        }
}

TEST (ClickFreeHost, AStateLoadWhileAnEffectSoundsLetsItGlideOn)
{
    // A chord held through one effect at its defaults; the host loads the
    // same sound again, or one with the effect's time changed. An effect that
    // sounds glides into what the state gives, as into a change by automation.
    // Taking the state's settings at once jumped the read positions: steps of
    // 5 (delay) to 54 (reverb) times the held sound's. A glide of a delay's
    // time is a short pitch sweep, under twice the held sound's step.
    constexpr float glideBound = 3.0f;
    struct Case
    {
        const char* onSwitch;
        Setting changed;
    };
    const Case cases[] = {
        { "CHORUSBYPASS", { "CHORUSOSC1DEPTH", 0.15f } }, { "FLUTTERBYPASS", { "FLUTTEROSC1DEPTH", 0.15f } },
        { "DELAYBYPASS", { "DELAYRATEL", 0.35f } },       { "REVERBBYPASS", { "REVERBDELAY", 0.2f } },
        { "FILTERBYPASS", { "FXFILTERFREQ", 300.0f } },
    };
    const Events chord { { 0, noteOn (60) }, { 0, noteOn (64) } };

    for (const auto& format : { Format { 48000.0, 512 }, Format { 192000.0, 2048 } })
        for (const auto& c : cases)
            for (const bool change : { false, true })
            {
                SCOPED_TRACE (traceOf (format) + ", " + c.onSwitch + (change ? ", changed" : ", the same"));
                auto from = heldSine (0.3f);
                from.push_back ({ c.onSwitch, 1.0f });
                auto to = from;
                if (change)
                    to.push_back (c.changed);

                auto source = pluginWith (format, to);
                ASSERT_NE (source, nullptr);
                auto plugin = pluginWith (format, from);
                ASSERT_NE (plugin, nullptr);
                const auto r = render (*plugin, format, 1.4, chord, { loadAt (1.0, stateOf (*source)) });

                // (a modulated line's step shows a block or more after the load)
                const int at = r.changedAt[0];
                const float steady = steadyOf (r, format, 0.6, 0.98);
                const float event = steps::largestStep (r.out, at - samplesOf (format, 0.01), samplesOf (format, 0.2));
                EXPECT_LE (event, (change ? glideBound : steps::boundOverSteady) * steady)
                    << "step " << event << " against a steady " << steady;
            }
}
