#include "AllocationCounter.h"
#include "SynthTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <thread>

using namespace synthtest;

namespace
{
using Events = std::vector<juce::MidiMessage>;

// Whether the rig still sounds: the level of the next tenth of a second.
bool sounds (SynthRig& rig)
{
    const auto out = rig.render (4800);
    return peak (out, 0, 2400, 2400) > 1.0e-3;
}

// The largest step from one sample to the next of either channel in [from, to).
float largestStep (const juce::AudioBuffer<float>& out, int from, int to)
{
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = std::max (1, from); i < to; ++i)
            largest = std::max (largest, std::abs (out.getSample (c, i) - out.getSample (c, i - 1)));
    return largest;
}

// A sine that opens in 5 ms and releases over the time given.
Patch sineWithRelease (float release, SynthVoice::Mode mode)
{
    Patch patch;
    patch.waveTypes[0] = 1;
    patch.attack = 0.005f;
    patch.release = release;
    patch.voiceMode = mode;
    return patch;
}

int voicePlaying (SynthRig& rig, int note)
{
    for (int i = 0; i < rig.synth.getNumVoices(); ++i)
        if (rig.voice (i).isNewestVoice && rig.voice (i).currentNote == note)
            return i;
    return -1;
}
} // namespace

TEST (TavrinSynthesizer, AllocatesInListOrderThenStealsReleasedThenKeyUpThenOldest)
{
    SynthRig rig;
    const auto eight = eightNotes();
    play (rig, eight);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (rig.voice (i).currentNote, 60 + i) << i;

    struct Case
    {
        const char* name;
        Events beforeNinth;
        int expectedVoice;
    };
    const Case cases[] = {
        { "all eight held: the oldest", {}, 0 },
        { "the one released voice", { noteOff (63) }, 3 },
        { "the oldest of two released voices, not the last released", { noteOff (65), noteOff (62) }, 2 },
        // Under the pedal nothing is released; a note-off marks only its own
        // voice as key-up.
        { "the key-up voice", { controller (64, 127), noteOff (67) }, 7 },
        { "the oldest of two key-up voices", { controller (64, 127), noteOff (66), noteOff (62) }, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SynthRig caseRig;
        play (caseRig, eight);
        play (caseRig, c.beforeNinth);
        play (caseRig, { noteOn (80) });
        EXPECT_EQ (voicePlaying (caseRig, 80), c.expectedVoice);
    }

    // After a full round the stamps decide again: the ninth note restarted voice
    // 1, so the tenth takes voice 2.
    play (rig, { noteOn (80), noteOn (81) });
    EXPECT_EQ (rig.voice (0).currentNote, 80);
    EXPECT_EQ (voicePlaying (rig, 81), 1);
}

TEST (TavrinSynthesizer, UnisonStartsEveryNoteOnEveryVoice)
{
    Patch patch;
    patch.waveTypes[0] = 1;
    patch.unison = true;
    SynthRig rig (4, 48000.0, 512, patch);

    const auto out = rig.render (9600, { { 0, noteOn (69) } });
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rig.voice (i).currentNote, 69) << i;
        EXPECT_TRUE (rig.voice (i).noteActive) << i;
    }
    // Four voices in phase: four times one sine.
    EXPECT_NEAR (rms (out, 0, 4800, 4800), 4.0 * std::sqrt (0.5), 0.02);

    play (rig, { noteOff (69) });
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (rig.voice (i).noteActive) << i;
    EXPECT_FALSE (sounds (rig));
}

TEST (TavrinSynthesizer, NoteOnWithVelocityZeroIsANoteOff)
{
    for (const auto& release : { noteOff (60), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0) })
    {
        SCOPED_TRACE (release.getDescription());
        SynthRig rig;
        play (rig, { noteOn (60) });
        ASSERT_TRUE (sounds (rig));
        play (rig, { release });
        EXPECT_FALSE (rig.voice (0).noteActive);
        EXPECT_FALSE (sounds (rig));
    }
}

TEST (TavrinSynthesizer, SustainAndSostenutoHoldNotesAsThePedalsSay)
{
    struct Case
    {
        const char* name;
        Events first;
        bool soundsAfterFirst;
        Events second;
        bool soundsAfterSecond;
    };
    const Case cases[] = {
        { "no pedal: the note-off releases", { noteOn (60), noteOff (60) }, false, {}, false },
        { "sustain holds the note until the pedal goes up",
          { controller (64, 127), noteOn (60), noteOff (60) }, true, { controller (64, 0) }, false },
        { "pedal-up releases every key-up voice, whatever its channel",
          { controller (64, 127), noteOn (60, 100, 2), noteOn (64), noteOff (60, 2), noteOff (64) }, true,
          { controller (64, 0) }, false },
        // One pedal for every channel: it holds the notes of channel 1, and its
        // release releases them.
        { "a pedal on another channel holds and releases the note",
          { controller (64, 127, 2), noteOn (60), noteOff (60) }, true, { controller (64, 0, 2) }, false },
        { "sostenuto keeps a held key from its note-off",
          { noteOn (60), controller (66, 127), controller (66, 0), noteOff (60) }, true,
          { controller (64, 127), controller (64, 0) }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SynthRig rig;
        play (rig, c.first);
        EXPECT_EQ (sounds (rig), c.soundsAfterFirst);
        play (rig, c.second);
        EXPECT_EQ (sounds (rig), c.soundsAfterSecond);
    }
}

TEST (TavrinSynthesizer, ModWheelAndChannelPressureReachEveryVoiceAtTheNextSample)
{
    SynthRig rig;
    play (rig, { noteOn (60) });   // one voice sounding, seven never started

    rig.render (1, { { 0, controller (1, 127) }, { 0, juce::MidiMessage::channelPressureChange (5, 64) } });
    EXPECT_EQ (rig.synth.modWheelValue, 127.0f);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (rig.voice (i).modWheel->finalValue, 127.0f / 128.0f) << i;
        EXPECT_EQ (rig.voice (i).aftertouch->finalValue, 0.5f) << i;
    }

    // Polyphonic aftertouch and other controllers change neither.
    rig.render (1, { { 0, juce::MidiMessage::aftertouchChange (1, 60, 10) }, { 0, controller (2, 5) } });
    EXPECT_EQ (rig.voice (0).aftertouch->finalValue, 0.5f);
    EXPECT_EQ (rig.voice (0).modWheel->finalValue, 127.0f / 128.0f);
}

TEST (TavrinSynthesizer, ReleasingThePedalReleasesOnlyVoicesWhoseKeysAreUp)
{
    // C4 held throughout; the pedal goes down, E4 is played and let go, the
    // pedal comes up: E4 stops, C4 sounds on until its own key comes up.
    using enum SynthVoice::Mode;
    struct Case { const char* name; bool unison; SynthVoice::Mode voiceMode; };
    const Case cases[] = { { "poly", false, poly }, { "legato", false, legato }, { "unison", true, poly }, { "unison legato", true, legato } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch patch;
        patch.waveTypes[0] = 1;   // a sine, so each key is one spectral line
        patch.unison = c.unison;
        patch.voiceMode = c.voiceMode;
        SynthRig rig (8, 48000.0, 512, patch);

        rig.render (4800, { { 0, noteOn (60) }, { 960, controller (64, 127) }, { 1920, noteOn (64) },
                            { 2880, noteOff (64) }, { 3840, controller (64, 0) } });
        const auto held = rig.render (9600);
        const double c4 = toneLevel (held, 0, 1024, 8192, 48000.0, noteFrequency (60));
        const double e4 = toneLevel (held, 0, 1024, 8192, 48000.0, noteFrequency (64));
        EXPECT_GT (c4, 0.3);
        EXPECT_LT (e4, 0.01 * c4);

        rig.render (480, { { 0, noteOff (60) } });
        EXPECT_FALSE (sounds (rig));
    }
}

TEST (TavrinSynthesizer, AllNotesOffReleasesAllSoundOffSilencesAtOnce)
{
    // Two notes, one held by the pedal: all notes off (123) releases both into
    // their 10 ms release; all sound off (120) silences them from the sample it
    // arrives at. Both act on their own channel only; program change and soft
    // pedal stop nothing.
    struct Case { const char* name; juce::MidiMessage message; bool stops; bool atOnce; };
    const Case cases[] = {
        { "all notes off", juce::MidiMessage::allNotesOff (1), true, false },
        { "all sound off", juce::MidiMessage::allSoundOff (1), true, true },
        { "all notes off on another channel", juce::MidiMessage::allNotesOff (2), false, false },
        { "all sound off on another channel", juce::MidiMessage::allSoundOff (2), false, false },
        { "program change", juce::MidiMessage::programChange (1, 5), false, false },
        { "soft pedal", controller (67, 127), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SynthRig rig;
        rig.render (2400, { { 0, noteOn (60) }, { 10, controller (64, 127) }, { 20, noteOn (67) }, { 30, noteOff (67) } });
        const auto out = rig.render (2400, { { 100, c.message } });

        EXPECT_GT (peak (out, 0, 0, 100), 0.5);
        if (c.atOnce)
        {
            EXPECT_EQ (peak (out, 0, 100, 2300), 0.0);
            EXPECT_EQ (peak (out, 1, 100, 2300), 0.0);
        }
        else if (c.stops)
        {
            EXPECT_GT (peak (out, 0, 100, 48), 0.1);                    // a release, not a cut
            EXPECT_LT (peak (out, 0, 100 + 480, 2400 - 580), 1.0e-3);   // over after 10 ms
        }
        EXPECT_EQ (sounds (rig), ! c.stops);

        // A stopped instrument plays the next notes as usual, and the pedal
        // was let go by the panic.
        if (c.stops)
        {
            play (rig, { noteOn (62) });
            EXPECT_TRUE (sounds (rig));
            play (rig, { noteOff (62) });
            EXPECT_FALSE (sounds (rig));
        }
    }
}

TEST (TavrinSynthesizer, RebuildKeepsWaveTypesAndVoiceModeAndPreparesEveryVoice)
{
    SynthRig rig;
    auto& last = rig.voice (7);
    for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
        last.channels[k].oscillator.setWaveType ((int) k + 2);   // "Saw" .. "Noise"
    rig.synth.voiceMode = SynthVoice::Mode::legato;
    play (rig, { noteOn (60) });

    rig.synth.rebuildVoices (4, 44100.0, 256, 2);

    ASSERT_EQ (rig.synth.getNumVoices(), 4);
    EXPECT_TRUE (rig.synth.voicesReady);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        auto& voice = rig.voice (i);
        EXPECT_EQ (voice.voiceNumber, i + 1);
        EXPECT_EQ (voice.voiceMode, SynthVoice::Mode::legato);
        EXPECT_TRUE (voice.isPrepared);
        EXPECT_FALSE (voice.isVoiceActive());
        EXPECT_EQ (voice.modulationTargets.size(), 70u);
        EXPECT_EQ (voice.getSampleRate(), 44100.0);
        for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            EXPECT_EQ (voice.channels[k].oscillator.getWaveType(), (int) k + 2) << k;
    }

    // Counts outside 0..8 are limited; with no voices a note starts nothing.
    rig.synth.setNumVoices (12);
    EXPECT_EQ (rig.synth.getNumVoices(), 8);
    rig.synth.setNumVoices (0);
    EXPECT_EQ (rig.synth.getNumVoices(), 0);
    play (rig, { noteOn (60), noteOff (60) });
}

TEST (TavrinSynthesizer, BlockThatRebuildsStillPlaysItsMidi)
{
    SynthRig rig;
    play (rig, { controller (64, 127), noteOn (60), noteOff (60) });
    ASSERT_TRUE (rig.synth.sustainHeld);

    // The pedal goes up in the very block that rebuilds the voices: the release
    // must arrive, or every later note would hang under a pedal nobody holds.
    rig.rebuildAtNextBlock (8);
    rig.render (512, { { 10, controller (64, 0) } });
    EXPECT_FALSE (rig.synth.sustainHeld);

    play (rig, { noteOn (62), noteOff (62) });
    EXPECT_FALSE (sounds (rig));
}

TEST (TavrinSynthesizer, RebuildsAndSettingsWalksFromOtherThreadsNeverMeetTheRender)
{
    Patch patch;
    patch.oscillatorOn = { 1, 1, 1, 0, 0, 0, 0 };
    SynthRig rig (8, 48000.0, 64, patch);

    std::atomic<bool> done { false };
    std::thread listener ([&] {
        std::mt19937 random (7);
        while (! done)
        {
            rig.rebuildAtNextBlock (1 + (int) (random() % 8));
            rig.synth.forEachVoice ([&] (SynthVoice& v) {
                v.voicePan = (float) (random() % 200) / 100.0f - 1.0f;
                v.oscGains[1]->setBaseValue (0.5f);
                v.channels[2].oscillator.setWaveType ((int) (random() % 9));
            });
            std::this_thread::yield();
        }
    });

    std::mt19937 random (11);
    bool finite = true;
    for (int block = 0; block < 400; ++block)
    {
        const int note = 40 + (int) (random() % 40);
        const auto out = rig.render (64, { { 0, noteOn (note) }, { 32, noteOff (note) } });
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 64; ++n)
                finite = finite && std::isfinite (out.getSample (c, n));
    }
    done = true;
    listener.join();
    EXPECT_TRUE (finite);
}

TEST (TavrinSynthesizer, RandomMidiAtAnySampleRateStaysFiniteWithoutAllocating)
{
    struct Case
    {
        double sampleRate;
        bool unisonLegato;
    };
    const Case cases[] = { { 22050.0, false }, { 44100.0, true }, { 48000.0, false }, { 96000.0, true }, { 192000.0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        Patch patch;
        patch.waveTypes = { 1, 2, 3, 4, 5, 6, 8 };
        patch.oscillatorOn = { 1, 1, 1, 1, 1, 1, 1 };
        patch.filterOn = { 1, 1 };
        patch.filterType = { 9, 10 };
        patch.cutoff = { 3000.0f, 18000.0f };
        patch.resonance = { 8.0f, 3.0f };
        patch.coarse = 24.0f;
        patch.unison = c.unisonLegato;
        patch.voiceMode = c.unisonLegato ? SynthVoice::Mode::legato : SynthVoice::Mode::poly;
        patch.alwaysGlide = c.unisonLegato;
        patch.glideAmount = 0.05f;
        patch.attack = 0.01f;
        patch.release = 0.05f;
        SynthRig rig (8, c.sampleRate, 256, patch);
        rig.synth.forEachVoice ([] (SynthVoice& v) {
            v.envelopeOn = { 1.0f, 1.0f, 1.0f };
            v.lfoOn = { 1.0f, 1.0f, 1.0f };
            v.filters[0].envelopeAmount = 60.0f;
            for (auto& lfo : v.lfos)
                lfo.setWaveform (6);
        });

        // Every kind of message on every channel, notes with any velocity and
        // note-offs for notes that never started, prepared before rendering.
        std::mt19937 random (1234);
        const auto pick = [&random] (int n) { return (int) (random() % (unsigned) n); };
        const int numBlocks = (int) (2.0 * c.sampleRate / 256);
        std::vector<juce::MidiBuffer> blocks ((size_t) numBlocks);
        for (auto& midi : blocks)
        {
            for (int e = pick (6); e > 0; --e)
            {
                const int channel = 1 + pick (16);
                juce::MidiMessage message;
                switch (pick (8))
                {
                    case 0: case 1: message = juce::MidiMessage::noteOn (channel, pick (128), (juce::uint8) pick (128)); break;
                    case 2: case 3: message = juce::MidiMessage::noteOff (channel, pick (128), (juce::uint8) pick (128)); break;
                    case 4: message = juce::MidiMessage::pitchWheel (channel, pick (16384)); break;
                    case 5: message = juce::MidiMessage::controllerEvent (channel, pick (128), pick (128)); break;
                    case 6: message = juce::MidiMessage::channelPressureChange (channel, pick (128)); break;
                    default: message = pick (2) == 0 ? juce::MidiMessage::aftertouchChange (channel, pick (128), pick (128))
                                                     : juce::MidiMessage::programChange (channel, pick (128)); break;
                }
                midi.addEvent (message, pick (256));
            }
        }

        juce::AudioBuffer<float> block (2, 256);
        bool finite = true;
        float largest = 0.0f;
        long allocations = 0;
        for (auto& midi : blocks)
        {
            block.clear();
            {
                ScopedAllocationCount count;
                rig.synth.renderBlock (block, midi);
                allocations += count.count();
            }
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 256; ++n)
                {
                    finite = finite && std::isfinite (block.getSample (ch, n));
                    largest = std::max (largest, std::abs (block.getSample (ch, n)));
                }
        }

        EXPECT_TRUE (finite);
        EXPECT_LT (largest, 1000.0f);
        if (ScopedAllocationCount::isAvailable())
        {
            EXPECT_EQ (allocations, 0);
        }
    }
}

TEST (TavrinSynthesizer, HeldKeysStayBoundedWhenNoteOffsNeverCome)
{
    // Hundreds of note-ons on one voice without a single note-off: the voice
    // keeps its newest keys, forgets the oldest, and never allocates for them.
    SynthRig rig (1, 48000.0, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 600; ++i)
        midi.addEvent (noteOn (i % 128), i * 512 / 600);

    juce::AudioBuffer<float> block (2, 512);
    ScopedAllocationCount count;
    rig.synth.renderBlock (block, midi);
    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (count.count(), 0);
    }

    auto& voice = rig.voice (0);
    EXPECT_EQ (voice.heldKeys.size(), SynthVoice::maxHeldKeys);
    EXPECT_EQ (voice.heldKeys.back(), 599 % 128);
    EXPECT_EQ (voice.heldKeys.front(), (600 - (int) SynthVoice::maxHeldKeys) % 128);
}

// A note that takes a sounding voice lets the old note fade out beside it
// over a few milliseconds instead of cutting it at full level, starts from
// silence as on a free voice, and leaves the voice its keys: on one voice the
// new note let go returns to the old key still held.
TEST (TavrinSynthesizer, ATakenSoundingVoiceFadesItsNoteOutAndKeepsItsKeys)
{
    // Mono plays as poly.
    struct Case
    {
        double rate;
        bool released;
        SynthVoice::Mode mode = SynthVoice::Mode::poly;
    };
    const Case cases[] = { { 48000.0, false }, { 48000.0, true }, { 192000.0, false }, { 192000.0, true },
                           { 48000.0, false, SynthVoice::Mode::mono }, { 48000.0, true, SynthVoice::Mode::mono } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.released ? " releasing" : " held") + ", mode " + juce::String ((int) c.mode));
        SynthRig rig (1, c.rate, 512, sineWithRelease (2.0f, c.mode));

        const int second = (int) c.rate;
        const int at = second / 5 + 37;
        TimedEvents events { { 0, noteOn (69) } };
        if (c.released)
            events.emplace_back (second / 10, noteOff (69));
        events.emplace_back (at, noteOn (76));
        const auto out = rig.render (second / 2, events);

        // The larger of the two sines' own steps, before the note is taken
        // and once the new one holds, against the step around the taking.
        const float steady = std::max (largestStep (out, at - second / 20, at - second / 100),
                                       largestStep (out, at + second / 10, at + second / 5));
        EXPECT_LE (largestStep (out, at - second / 100, at + second / 100), 1.5f * steady);
        // The new note at full level a tenth of a second on.
        EXPECT_NEAR (dominantFrequency (out, 0, at + second / 20, 4096, c.rate), noteFrequency (76), 20.0);

        if (! c.released)
        {
            // The voice still holds A4 beside E5: letting E5 go returns to it.
            play (rig, { noteOff (76) });
            EXPECT_EQ (rig.voice (0).currentNote, 69);
            EXPECT_TRUE (sounds (rig));
        }
    }
}

// Letting go the key that took a sounding voice: with the voice's first key
// still down the voice goes back to it, fading the new note out as the
// taking faded the old one; with the first key already up the new note
// releases as any note does, over its whole release. Both used to start a
// note again with its phases reset, a step at the key's release. The same in
// unison (one voice holding both keys) and when the key goes up under the
// sustain pedal and the pedal's release lets it go.
TEST (TavrinSynthesizer, LettingGoTheKeyThatTookAVoiceStepsNoMoreThanTheSound)
{
    struct Case
    {
        double rate;
        bool firstKeyUp;
        SynthVoice::Mode mode;
        bool unison = false, pedal = false;
    };
    using enum SynthVoice::Mode;
    const Case cases[] = { { 48000.0, false, poly }, { 48000.0, true, poly }, { 192000.0, false, poly },
                           { 192000.0, true, poly }, { 48000.0, false, mono }, { 48000.0, true, mono },
                           { 48000.0, false, poly, true }, { 192000.0, true, poly, true },
                           { 48000.0, false, poly, false, true }, { 48000.0, true, poly, false, true },
                           { 192000.0, false, poly, true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.firstKeyUp ? ", first key up" : ", first key held") + ", mode "
                      + juce::String ((int) c.mode) + (c.unison ? ", unison" : "") + (c.pedal ? ", pedal" : ""));
        auto patch = sineWithRelease (0.5f, c.mode);
        patch.unison = c.unison;
        SynthRig rig (1, c.rate, 512, patch);

        const int second = (int) c.rate;
        const int at = 2 * second / 5 + 37;
        TimedEvents events { { 0, noteOn (69) }, { second / 5 + 37, noteOn (76) } };
        if (c.pedal)
            events.emplace_back (second / 4, controller (64, 127));
        if (c.firstKeyUp)
            events.emplace_back (3 * second / 10, noteOff (69));
        if (c.pedal)
        {
            events.emplace_back (7 * second / 20, noteOff (76));
            events.emplace_back (at, controller (64, 0));
        }
        else
            events.emplace_back (at, noteOff (76));
        const auto out = rig.render (second * 3 / 5, events);

        const float steady = std::max (largestStep (out, at - second / 20, at - second / 100),
                                       largestStep (out, at + second / 20, at + second / 10));
        EXPECT_LE (largestStep (out, at - second / 100, at + second / 100), 1.5f * steady);

        if (c.firstKeyUp)
        {
            // A tenth into a half-second release, still most of the way up.
            EXPECT_FALSE (rig.voice (0).noteActive);
            EXPECT_GT (peak (out, 0, at + second / 10, second / 100), 0.6 * peak (out, 0, at - second / 50, second / 100));
        }
        else
        {
            EXPECT_EQ (rig.voice (0).currentNote, 69);
            EXPECT_NEAR (dominantFrequency (out, 0, at + second / 20, 4096, c.rate), noteFrequency (69), 20.0);
        }
    }
}
