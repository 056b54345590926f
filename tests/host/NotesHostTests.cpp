// Notes start and stop as a musician expects, heard through the built bundle:
// the sustain pedal holds only the notes whose keys are up, a host's panic
// (all notes off, all sound off) stops every note, and a change of voices
// ends the held notes in a short fade while new notes sound at once, at any
// block size and sample rate.
#include "HostTestSupport.h"

#include <ctime>
#include <iostream>

using namespace hosttest;

namespace
{
juce::MidiMessage noteOn (int note, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100);
}

juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note);
}

juce::MidiMessage pedal (bool down)
{
    return juce::MidiMessage::controllerEvent (1, 64, down ? 127 : 0);
}

// One sine per voice, so each key is one spectral line.
std::vector<Setting> singleSine()
{
    auto patch = singleSaw();
    for (auto& setting : patch)
        if (juce::String (setting.id) == "OSC1WAVETYPE")
            setting.plain = 1.0f;
    return patch;
}

int at (double seconds, double rate = sampleRate)
{
    return (int) std::lround (seconds * rate);
}

double level (const juce::AudioBuffer<float>& out, double from, double to, double hz, double rate = sampleRate)
{
    return toneLevel (out, 0, at (from, rate), at (to, rate) - at (from, rate), rate, hz);
}
} // namespace

TEST (NotesHost, ReleasingThePedalKeepsTheNotesWhoseKeysAreStillHeld)
{
    // C4 held from 0.1 to 1.9 s, the pedal down from 0.2 to 1.0 s, E4 played
    // and let go in between: after the pedal's release C4 sounds on alone,
    // until its key comes up.
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    applyPatch (*plugin, singleSine());

    const double c4 = noteFrequency (60), e4 = noteFrequency (64);
    const auto out = play (*plugin, at (2.2) / blockSize,
                           { { at (0.1), noteOn (60) }, { at (0.2), pedal (true) }, { at (0.4), noteOn (64) },
                             { at (0.6), noteOff (64) }, { at (1.0), pedal (false) }, { at (1.9), noteOff (60) } });
    EXPECT_EQ (firstBadSample (out), "");

    const double heldC4 = level (out, 0.15, 0.2, c4);
    ASSERT_GT (heldC4, 0.3);
    EXPECT_GT (level (out, 0.65, 0.95, e4), 0.3);              // the pedal holds E4
    EXPECT_NEAR (level (out, 1.1, 1.85, c4), heldC4, 0.05 * heldC4);
    EXPECT_LT (level (out, 1.1, 1.85, e4), 0.01 * heldC4);     // and lets it go
    EXPECT_LT (out.getMagnitude (0, at (1.95), at (2.2) - at (1.95)), 1.0e-3f);
}

TEST (NotesHost, AllNotesOffReleasesAndAllSoundOffSilencesEveryHeldNote)
{
    // A chord whose keys are still down, one more note held by the pedal: a
    // host's panic stops them all, all notes off through their 10 ms release,
    // all sound off from the sample it arrives at.
    struct Case { const char* name; juce::MidiMessage message; bool atOnce; };
    const Case cases[] = {
        { "all notes off (123)", juce::MidiMessage::allNotesOff (1), false },
        { "all sound off (120)", juce::MidiMessage::allSoundOff (1), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = HostedPlugin::create (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        applyPatch (*plugin, singleSine());

        const int panicAt = at (0.5) + 100;
        const auto out = play (*plugin, at (1.0) / blockSize,
                               { { 0, noteOn (48) }, { 10, noteOn (55) }, { 20, noteOn (64) }, { 30, pedal (true) },
                                 { 40, noteOn (72) }, { 50, noteOff (72) }, { panicAt, c.message } });
        EXPECT_EQ (firstBadSample (out), "");

        EXPECT_GT (out.getMagnitude (0, panicAt - 480, 480), 0.5f);
        if (c.atOnce)
            EXPECT_EQ (out.getMagnitude (0, panicAt, out.getNumSamples() - panicAt), 0.0f);
        else
            EXPECT_GT (out.getMagnitude (0, panicAt, 48), 0.1f);   // a release, not a cut
        EXPECT_LT (out.getMagnitude (0, panicAt + at (0.011), out.getNumSamples() - panicAt - at (0.011)), 1.0e-3f);
    }
}

TEST (NotesHost, AChangeOfVoicesCarriesHeldNotesOnAndPlaysNewNotesAtOnce)
{
    // A4 held when the host changes the voice count or legato; E5 played in the
    // block that takes the change. The A4 goes on in the new voices with its
    // level whole, nothing jumps, and the E5 sounds from its sample on at its
    // full level, at block sizes and rates where the old 30 muted blocks
    // lasted 44 ms to 1.4 s.
    struct Case { const char* id; float value; double rate; int size; };
    const Case cases[] = {
        { "NUMVOICES", 4.0f, 48000.0, 64 },
        { "NUMVOICES", 6.0f, 44100.0, 2048 },
        { "LEGATO", 1.0f, 96000.0, 512 },
        { "LEGATO", 1.0f, 192000.0, 2048 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " at " << c.rate << " Hz in blocks of " << c.size);
        auto plugin = HostedPlugin::create (c.rate, c.size);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (c.rate, c.size);
        // Two notes stay below the output's soft limit.
        auto patch = singleSine();
        patch.push_back ({ "OUTGAIN", 0.83f });
        applyPatch (*plugin, patch, c.rate, c.size);

        const auto held = play (*plugin, at (0.1, c.rate) / c.size + 1, { { 0, noteOn (69) } }, c.size);
        const double heldLevel = held.getMagnitude (0, held.getNumSamples() - c.size, c.size);
        ASSERT_GT (heldLevel, 0.2);
        ASSERT_LT (heldLevel, 0.45);

        // The host hands the change over with the next block; the voices are
        // built aside, and the first block after that takes them in.
        setPlain (*plugin, c.id, c.value);
        const auto handedOver = handOverVoiceChange (*plugin, c.size);
        const int fade = at (0.01, c.rate);
        const int newNoteAt = std::min (c.size - 1, fade / 2);
        const auto out = play (*plugin, at (0.06, c.rate) / c.size + 2, { { newNoteAt, noteOn (76) } }, c.size);
        EXPECT_EQ (firstBadSample (out), "");

        const double steepest = 2.0 * juce::MathConstants<double>::pi * (440.0 + 659.3) / c.rate * heldLevel;
        float previous = handedOver.getSample (0, handedOver.getNumSamples() - 1);
        for (int i = 0; i < 2 * fade; ++i)
        {
            ASSERT_LT (std::abs (out.getSample (0, i) - previous), 1.2 * steepest) << "sample " << i;
            previous = out.getSample (0, i);
        }

        EXPECT_GT (out.getMagnitude (0, newNoteAt, fade / 4), 0.3f * (float) heldLevel);
        const int after = fade + fade / 2, length = at (0.03, c.rate);
        EXPECT_NEAR (toneLevel (out, 0, after, length, c.rate, noteFrequency (76)), heldLevel, 0.1 * heldLevel);
        // In windows of 30 ms, which tell the two notes apart: a hole of a
        // few milliseconds would still take a tenth of the level away.
        for (int start = 0; start + length <= out.getNumSamples(); start += fade)
            ASSERT_NEAR (toneLevel (out, 0, start, length, c.rate, 440.0), heldLevel, 0.1 * heldLevel) << "from sample " << start;
    }
}

namespace
{
// A bounce of `cc64@0.05=127` (when withPedal is set) and `C4@0.1`, held, on
// the default patch with random phase as given, from a newly prepared
// plug-in. Preparing builds the voices afresh, and their oscillators draw
// their starts from a generator seeded with the clock's second.
juce::AudioBuffer<float> bouncePedalNote (bool randomPhase, bool withPedal)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << "the plug-in did not load";
        return {};
    }
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, blockSize);
    setPlain (*plugin, "RANDOMOSCPHASE", randomPhase ? 1.0f : 0.0f);
    play (*plugin, 1);
    prepareAgain (*plugin);

    Events events;
    if (withPedal)
        events.push_back ({ at (0.05), pedal (true) });
    events.push_back ({ at (0.1), noteOn (60) });
    return play (*plugin, at (0.5) / blockSize, events);
}
} // namespace

// With random phase off a note struck under the sustain pedal is the same
// note as with the pedal up, sample for sample, in every session: two bounces
// of the same project give the same samples. The pedal used to leave a new
// voice at the random phases it drew when it was prepared, the note 7-14 dB
// quieter and hollow, differently in every session. With random phase on,
// each session still starts its notes elsewhere.
TEST (NotesHost, ANoteUnderThePedalSoundsAsWithoutItWhenRandomPhaseIsOff)
{
    struct Session
    {
        juce::AudioBuffer<float> pedalUp, pedalDown, randomUnderPedal;
    };
    const auto bounceSession = [] {
        return Session { bouncePedalNote (false, false), bouncePedalNote (false, true), bouncePedalNote (true, true) };
    };

    const auto first = bounceSession();
    // The next session's voices are built in a later second of the clock.
    const auto firstEnded = std::time (nullptr);
    while (std::time (nullptr) <= firstEnded)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const auto second = bounceSession();
    ASSERT_EQ (first.pedalUp.getNumSamples(), at (0.5) / blockSize * blockSize);

    const int noteAt = at (0.1), length = first.pedalUp.getNumSamples() - noteAt;
    const auto levelOf = [noteAt, length] (const juce::AudioBuffer<float>& out) {
        return decibels (out.getRMSLevel (0, noteAt + at (0.05), length - at (0.05)));
    };
    ASSERT_GT (levelOf (first.pedalUp), -30.0);

    for (const auto* s : { &first, &second })
    {
        SCOPED_TRACE (s == &first ? "first session" : "second session");
        EXPECT_EQ (firstBadSample (s->pedalDown), "");
        std::cout << "[ figures  ] C4 under the pedal, random phase off: " << levelOf (s->pedalDown)
                  << " dB RMS against " << levelOf (s->pedalUp) << " dB with the pedal up; largest difference "
                  << largestDifference (s->pedalDown, s->pedalUp, noteAt, length) << std::endl;
        EXPECT_EQ (largestDifference (s->pedalDown, s->pedalUp, noteAt, length), 0.0f);
    }
    EXPECT_EQ (largestDifference (first.pedalDown, second.pedalDown, 0, first.pedalDown.getNumSamples()), 0.0f);

    // Random phase on: the two sessions' voices drew different starts.
    EXPECT_GT (largestDifference (first.randomUnderPedal, second.randomUnderPedal, noteAt, length), 0.01f);
}
