#include "SynthTestSupport.h"
#include "synth/AdsrLookupTableGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

using namespace synthtest;

namespace
{
// Pitch in semitones (MIDI note numbers) of oscillator k of a voice.
double oscillatorPitch (SynthVoice& voice, size_t k = 0)
{
    return 69.0 + 12.0 * std::log2 (voice.channels[k].oscillator.getFrequency() / 440.0);
}

Patch singleVoicePatch (SynthVoice::Mode voiceMode)
{
    Patch patch;
    patch.voiceMode = voiceMode;
    return patch;
}
} // namespace

//==============================================================================
// Pitch

TEST (SynthVoice, RendersA4WithASingleSawAt440HzWithinACent)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        SynthRig rig (8, rate);
        const auto out = rig.render (1 << 17, { { 0, noteOn (69) } });

        const double f = dominantFrequency (out, 0, 4096, (1 << 17) - 4096, rate);
        EXPECT_NEAR (centsBetween (f, 440.0), 0.0, 1.0);
        EXPECT_NEAR (peak (out, 0, 4096, 4096), 1.0, 0.1);   // a unity saw, doubled gain halved again
    }
}

TEST (SynthVoice, PitchFollowsNoteBendCoarseAndFine)
{
    struct Case
    {
        const char* name;
        int note, wheel;
        float range, coarse, fine;
        double expectedNote;
    };
    const Case cases[] = {
        { "wheel at the top, range 2", 69, 16383, 2.0f, 0.0f, 0.0f, 71.0 },
        { "wheel at the bottom", 69, 0, 2.0f, 0.0f, 0.0f, 67.0 },
        { "wheel at rest sits a hair above the note", 69, 8192, 2.0f, 0.0f, 0.0f, 69.0 + 2.0 / 16383.0 },
        { "range 12", 57, 16383, 12.0f, 0.0f, 0.0f, 69.0 },
        { "range 0 ignores the wheel", 69, 0, 0.0f, 0.0f, 0.0f, 69.0 },
        { "coarse up an octave", 57, 8192, 2.0f, 12.0f, 0.0f, 69.0 + 2.0 / 16383.0 },
        { "coarse and fine", 60, 8192, 2.0f, -7.0f, 50.0f, 53.5 + 2.0 / 16383.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch patch;
        patch.pitchBendRange = c.range;
        patch.coarse = c.coarse;
        patch.fine = c.fine;
        SynthRig rig (8, 48000.0, 512, patch);

        const auto out = rig.render (1 << 16, { { 0, juce::MidiMessage::pitchWheel (1, c.wheel) }, { 0, noteOn (c.note) } });
        const double f = dominantFrequency (out, 0, 1024, (1 << 16) - 1024, rig.sampleRate);
        EXPECT_NEAR (centsBetween (f, noteFrequency (c.expectedNote)), 0.0, 1.0);
    }

    // The full wheel with range 2 is exactly two semitones, not approximately.
    SynthRig rig;
    rig.render (16, { { 0, juce::MidiMessage::pitchWheel (1, 16383) }, { 0, noteOn (60) } });
    EXPECT_FLOAT_EQ ((float) rig.voice (0).channels[0].oscillator.getFrequency(), (float) noteFrequency (62.0));
}

TEST (SynthVoice, PitchWheelRetunesSoundingVoicesAndIgnoresRepeats)
{
    SynthRig rig;
    rig.render (64, { { 0, noteOn (60) } });
    auto& voice = rig.voice (0);

    rig.render (64, { { 0, juce::MidiMessage::pitchWheel (1, 16383) } });
    EXPECT_NEAR (oscillatorPitch (voice), 62.0, 1.0e-4);

    // The same wheel value again leaves the oscillators alone.
    voice.channels[0].oscillator.setFrequency (100.0);
    rig.render (64, { { 0, juce::MidiMessage::pitchWheel (1, 16383) } });
    EXPECT_EQ (voice.channels[0].oscillator.getFrequency(), 100.0);
}

TEST (SynthVoice, FrequencyStopsAt21kHz)
{
    Patch patch;
    patch.coarse = 48.0f;
    SynthRig rig (1, 48000.0, 512, patch);
    rig.render (256, { { 0, noteOn (127) } });
    EXPECT_EQ (rig.voice (0).channels[0].oscillator.getFrequency(), 21000.0);
}

//==============================================================================
// Glide

TEST (SynthVoice, GlidesLinearlyInSemitonesForTheGivenTime)
{
    struct Case
    {
        const char* name;
        int from, to;
        float amount;
        bool scaled;
        int expectedSamples;
    };
    const Case cases[] = {
        { "unscaled 60 to 72 at 0.5", 60, 72, 0.5f, false, 25000 },
        { "unscaled 60 to 61 takes as long", 60, 61, 0.5f, false, 25000 },
        { "unscaled 72 down to 60", 72, 60, 0.5f, false, 25000 },
        { "unscaled at 0.01", 60, 72, 0.01f, false, 500 },
        { "scaled 60 to 72 at 0.5", 60, 72, 0.5f, true, 15000 },
        { "scaled 60 to 66 at 0.5", 60, 66, 0.5f, true, 7500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch patch = singleVoicePatch (SynthVoice::Mode::legato);
        patch.glideAmount = c.amount;
        patch.scaledGlide = c.scaled;
        SynthRig rig (1, 48000.0, 1, patch);
        auto& voice = rig.voice (0);

        rig.render (16, { { 0, noteOn (c.from) } });
        rig.render (1, { { 0, noteOn (c.to) } });

        // The pitch passes the middle of the interval half way through the glide.
        int samples = 1;
        while ((voice.glidingUp || voice.glidingDown) && samples < 100000)
        {
            if (samples == c.expectedSamples / 2)
            {
                EXPECT_NEAR (oscillatorPitch (voice), 0.5 * (c.from + c.to), 0.01);
            }
            rig.render (1);
            ++samples;
        }

        // Float steps add up to the interval within a sample or two, then one more
        // sample lands exactly on the target.
        EXPECT_NEAR (samples, c.expectedSamples + 1, 3);
        EXPECT_EQ (voice.currentPitch, (float) c.to);
        EXPECT_NEAR (oscillatorPitch (voice), c.to, 1.0e-4);
    }
}

TEST (SynthVoice, PolyJumpsUnlessAlwaysGlide)
{
    for (bool alwaysGlide : { false, true })
    {
        SCOPED_TRACE (alwaysGlide);
        Patch patch = singleVoicePatch (SynthVoice::Mode::poly);
        patch.alwaysGlide = alwaysGlide;
        patch.glideAmount = 0.5f;
        SynthRig rig (1, 48000.0, 1, patch);
        auto& voice = rig.voice (0);

        rig.render (16, { { 0, noteOn (60) } });
        rig.render (1000, { { 0, noteOn (72) } });
        const double expected = alwaysGlide ? 60.0 + 1000 * 0.00048 : 72.0;
        EXPECT_NEAR (oscillatorPitch (voice), expected, 0.01);
    }
}

//==============================================================================
// Note lifecycle

TEST (SynthVoice, LegatoGlidesBetweenHeldKeysWithoutRestartingTheEnvelope)
{
    struct Case
    {
        const char* name;
        int numVoices;
        bool unison;
    };
    const Case cases[] = { { "one voice", 1, false }, { "unison on four voices", 4, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch patch = singleVoicePatch (SynthVoice::Mode::legato);
        patch.unison = c.unison;
        patch.glideAmount = 0.02f;   // 1000 samples a glide
        patch.attack = 0.05f;        // 2400 samples
        patch.sustain = 0.5f;
        patch.release = 0.05f;
        SynthRig rig (c.numVoices, 48000.0, 64, patch);

        rig.render (4800, { { 0, noteOn (57) } });   // A
        const auto heldA = rig.render (1200);
        auto out = rig.render (4800, { { 0, noteOn (64) } });   // B while A is held

        for (int i = 0; i < c.numVoices; ++i)
        {
            auto& voice = rig.voice (i);
            EXPECT_EQ (voice.currentPitch, 64.0f);
            EXPECT_EQ (voice.envelopes[0].getStage(), AdsrEnvelope::Stage::sustain);
        }
        // No new attack: the level never dips while the pitch moves.
        EXPECT_NEAR (peak (out, 0, 0, 256) / peak (heldA, 0, 0, 1200), 1.0, 0.05);
        EXPECT_NEAR (rms (out, 0, 2400, 2400) / rms (heldA, 0, 0, 1200), 1.0, 0.1);

        // Releasing B glides back to A, still without a restart.
        out = rig.render (500, { { 0, noteOff (64) } });
        auto& first = rig.voice (0);
        EXPECT_TRUE (first.glidingDown);
        EXPECT_LT (first.currentPitch, 64.0f);
        EXPECT_GT (first.currentPitch, 57.0f);
        EXPECT_EQ (first.envelopes[0].getStage(), AdsrEnvelope::Stage::sustain);
        rig.render (1000);
        EXPECT_EQ (first.currentPitch, 57.0f);
        EXPECT_NEAR (dominantFrequency (rig.render (1 << 14), 0, 0, 1 << 14, rig.sampleRate), noteFrequency (57.0), 1.0);

        // Releasing A releases the voice.
        rig.render (4800, { { 0, noteOff (57) } });
        const auto tail = rig.render (4800);
        EXPECT_FALSE (first.noteActive);
        EXPECT_LT (peak (tail, 0, 0, 4800), 1.0e-3);
    }
}

TEST (SynthVoice, PolyUnisonReturnsToThePreviousKeyWithARestart)
{
    Patch patch;
    patch.unison = true;
    patch.attack = 0.05f;
    patch.sustain = 0.5f;
    SynthRig rig (3, 48000.0, 64, patch);

    rig.render (4800, { { 0, noteOn (60) } });
    rig.render (4800, { { 0, noteOn (64) }, { 10, noteOn (67) } });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig.voice (i).currentNote, 67);

    // Releasing the newest key jumps every voice back to the previous one (under
    // the wheel's stored position, truncated to 8191) and restarts its attack from
    // the level it holds; "VELOCITY" takes the release velocity.
    rig.render (1, { { 0, juce::MidiMessage::noteOff (1, 67, (juce::uint8) 127) } });
    for (int i = 0; i < 3; ++i)
    {
        auto& voice = rig.voice (i);
        EXPECT_EQ (voice.currentNote, 64);
        EXPECT_NEAR (oscillatorPitch (voice), 64.0 - 1.0 / 8191.5, 1.0e-6);
        EXPECT_EQ (voice.envelopes[0].getStage(), AdsrEnvelope::Stage::attack);
        EXPECT_FLOAT_EQ (voice.velocity->finalValue, 1.0f);
    }
}

namespace
{
// Saw, square and triangle at one pitch: how loud and how full their sum is
// depends on where each one starts.
Patch threeOscillators (SynthVoice::Mode mode)
{
    Patch patch;
    patch.voiceMode = mode;
    patch.waveTypes = { 2, 5, 4, 1, 1, 1, 1 };
    patch.oscillatorOn = { 1, 1, 1, 0, 0, 0, 0 };
    patch.gain = 0.3f;
    patch.attack = 0.002f;
    return patch;
}

// Prepares the voices again as a session whose clock gave the C library
// generator `seed` would: every oscillator draws its start (a new voice's
// flag is set until the processor writes the setting), then the patch turns
// random phase off, or leaves it on.
void prepareAsInSession (SynthRig& rig, unsigned seed, bool randomPhase)
{
    rig.synth.forEachVoice ([] (SynthVoice& voice) {
        for (auto& channel : voice.channels)
            channel.oscillator.randomPhase = true;
    });
    std::srand (seed);
    rig.synth.prepareVoices (rig.sampleRate, rig.blockSize, 2);
    rig.applyPatch();
    rig.synth.forEachVoice ([randomPhase] (SynthVoice& voice) {
        voice.randomPhase = randomPhase;
        for (auto& channel : voice.channels)
            channel.oscillator.randomPhase = randomPhase;
    });
}
} // namespace

// With random phase off a note struck under the sustain pedal plays the very
// samples the same note plays without it, whatever the session drew when the
// voice was prepared and wherever the voice's last note left its phases. The
// pedal used to skip the phase reset: a new voice started at its prepared
// random phases (a quieter, hollow note, different in every session) and a
// used one where its last note had stopped.
TEST (SynthVoice, ANoteUnderThePedalStartsAtThePhasesItHasWithoutIt)
{
    using enum SynthVoice::Mode;
    struct Case
    {
        const char* name;
        SynthVoice::Mode mode;
        unsigned seed;
        TimedEvents before;   // played from 0 with the pedal up in both renders
    };
    const Case cases[] = {
        { "a new voice, session 1", poly, 1, {} },
        { "a new voice, session 2", poly, 2, {} },
        { "a new voice, session 3", poly, 48271, {} },
        { "a new voice in mono", mono, 3, {} },
        { "a new voice in legato", legato, 4, {} },
        { "a voice whose last note was let go", poly, 5, { { 0, noteOn (69) }, { 3001, noteOff (69) } } },
        { "a released legato voice", legato, 6, { { 0, noteOn (69) }, { 3001, noteOff (69) } } },
        // The pedal holds the sounding note, which the new one takes with a fade.
        { "a voice whose note still sounds", poly, 7, { { 0, noteOn (69) } } },
        { "a voice whose note still sounds, mono", mono, 8, { { 0, noteOn (69) } } },
    };
    static constexpr int pedalAt = 4800, noteAt = 7200, length = 9600;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto renderNote = [&c] (unsigned seed, bool pedal) {
            SynthRig rig (1, 48000.0, 512, threeOscillators (c.mode));
            prepareAsInSession (rig, seed, false);
            auto events = c.before;
            if (pedal)
                events.emplace_back (pedalAt, controller (64, 127));
            events.emplace_back (noteAt, noteOn (60));
            return rig.render (noteAt + length, events);
        };

        const auto withoutPedal = renderNote (c.seed + 100, false);
        const auto underPedal = renderNote (c.seed, true);
        ASSERT_GT (peak (withoutPedal, 0, noteAt + length / 2, length / 2), 0.2);
        EXPECT_EQ (largestDifference (underPedal, withoutPedal, noteAt, length), 0.0f);
    }
}

// Random phase on still means a start of its own in every session, with the
// pedal or without.
TEST (SynthVoice, RandomPhaseStartsEverySessionsNotesElsewhere)
{
    for (const bool pedal : { false, true })
    {
        SCOPED_TRACE (pedal ? "under the pedal" : "pedal up");
        const auto renderNote = [pedal] (unsigned seed) {
            SynthRig rig (1, 48000.0, 512, threeOscillators (SynthVoice::Mode::poly));
            prepareAsInSession (rig, seed, true);
            TimedEvents events;
            if (pedal)
                events.emplace_back (1200, controller (64, 127));
            events.emplace_back (2400, noteOn (60));
            return rig.render (7200, events);
        };

        const auto first = renderNote (1), second = renderNote (2);
        EXPECT_GT (largestDifference (first, second, 2400, 4800), 0.1f);
    }
}

TEST (SynthVoice, NoteStartSetsVelocityKeyTrackingAndLatestMarks)
{
    SynthRig rig (2);
    rig.render (4, { { 0, noteOn (0, 127) } });
    EXPECT_EQ (rig.voice (0).keyTrack->finalValue, 0.0f);
    EXPECT_EQ (rig.voice (0).velocity->finalValue, 1.0f);

    rig.render (4, { { 0, noteOn (60, 64) } });
    auto& second = rig.voice (1);
    EXPECT_FLOAT_EQ (second.keyTrack->finalValue, 60.0f / 127.0f);
    EXPECT_FLOAT_EQ (second.velocity->finalValue, 64.0f / 127.0f);

    // Only the newest voice carries the latest marks.
    EXPECT_TRUE (second.isNewestVoice);
    EXPECT_FALSE (rig.voice (0).isNewestVoice);
    const auto latestMarks = [] (SynthVoice& voice) {
        int marked = 0;
        for (auto& [id, binding] : voice.modulationTargets)
            if (auto value = binding.value.lock(); value != nullptr && value->isLatestVoiceValue)
                ++marked;
        return marked;
    };
    EXPECT_EQ (latestMarks (second), SynthVoice::numModulationTargets);
    EXPECT_EQ (latestMarks (rig.voice (0)), 0);
}

TEST (SynthVoice, FirstNoteRunsTheSettingsRefreshOnce)
{
    SynthRig rig (1);
    int calls = 0;
    rig.voice (0).settingsRefreshCallback = [&calls] { ++calls; };
    rig.render (64, { { 0, noteOn (60) }, { 10, noteOff (60) }, { 20, noteOn (62) } });
    EXPECT_EQ (calls, 1);
}

//==============================================================================
// Render chain

TEST (SynthVoice, AmplitudeEnvelopeSetsTheLevelAndOffPlaysAtFullLevel)
{
    struct Case
    {
        const char* name;
        bool envelopeOn;
        float sustain;
        double expectedRms;
    };
    const double sineRms = std::sqrt (0.5);
    const Case cases[] = {
        { "envelope off: full level", false, 0.25f, sineRms },
        { "sustain 0.5", true, 0.5f, 0.5 * sineRms },
        { "sustain 0.25", true, 0.25f, 0.25 * sineRms },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch patch;
        patch.waveTypes[0] = 1;   // sine
        patch.ampEnvelopeOn = c.envelopeOn;
        patch.sustain = c.sustain;
        SynthRig rig (8, 48000.0, 512, patch);
        const auto out = rig.render (48000, { { 0, noteOn (69) } });
        EXPECT_NEAR (rms (out, 0, 4800, 48000 - 4800), c.expectedRms, 0.005);
        EXPECT_NEAR (rms (out, 1, 4800, 48000 - 4800), c.expectedRms, 0.005);
    }
}

TEST (SynthVoice, AttackAndReleaseShapeTheNote)
{
    Patch patch;
    patch.waveTypes[0] = 1;
    patch.attack = 0.1f;     // 4800 samples
    patch.release = 0.1f;
    SynthRig rig (8, 48000.0, 512, patch);

    const auto out = rig.render (24000, { { 0, noteOn (69) }, { 12000, noteOff (69) } });
    const double full = peak (out, 0, 6000, 4800);
    EXPECT_NEAR (full, 1.0, 0.01);
    EXPECT_NEAR (peak (out, 0, 2400 - 120, 240) / full, 0.5, 0.05);   // half way up the attack
    EXPECT_NEAR (peak (out, 0, 14400 - 120, 240) / full, 0.5, 0.05);  // half way down the release
    EXPECT_LT (peak (out, 0, 12000 + 4900, 2000), 1.0e-3);
}

TEST (SynthVoice, EnvelopeCurveChosenBeforeARebuildReachesTheNewVoices)
{
    Patch patch;
    patch.waveTypes[0] = 1;
    patch.attack = 0.5f;   // 24000 samples: long enough for the curve to be read
    SynthRig rig (2, 48000.0, 512, patch);
    const int easeInCubic = 3;

    // The processor writes the curve into the rebuilt voices as a plain setting.
    rig.rebuild (2);
    rig.synth.forEachVoice ([&] (SynthVoice& v) { v.envelopeCurves[0] = easeInCubic; });

    rig.render (12000, { { 0, noteOn (69) } });
    const float expected = AdsrLookupTableGenerator::curveValue (easeInCubic, 2047.0f, 4096);
    EXPECT_NEAR (rig.voice (0).envelopes[0].getValue(), expected, 0.01f);
}

TEST (SynthVoice, VoiceAndOscillatorPansPlaceTheSound)
{
    struct Case
    {
        const char* name;
        float voicePan, oscPan;
        double left, right;   // RMS relative to the centre
    };
    const Case cases[] = {
        { "centre", 0.0f, 0.0f, 1.0, 1.0 },
        { "voice hard left", -1.0f, 0.0f, 1.0, 0.0 },
        { "voice half right", 0.5f, 0.0f, 0.5, 1.0 },
        { "oscillator hard right", 0.0f, 1.0f, 0.0, 1.0 },
        { "both", -0.5f, 0.5f, 0.5, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch patch;
        patch.waveTypes[0] = 1;
        SynthRig rig (1, 48000.0, 512, patch);
        auto& voice = rig.voice (0);
        voice.voicePan = c.voicePan;
        voice.oscPans[0]->setBaseValue (c.oscPan);

        const auto out = rig.render (24000, { { 0, noteOn (69) } });
        const double centre = std::sqrt (0.5);
        EXPECT_NEAR (rms (out, 0, 4800, 19200) / centre, c.left, 0.01);
        EXPECT_NEAR (rms (out, 1, 4800, 19200) / centre, c.right, 0.01);
    }
}

TEST (SynthVoice, FiltersRunInSeriesAfterTheAmplitudeEnvelope)
{
    // A 110 Hz saw through low-pass filters at 500 Hz: each filter takes its
    // 30th harmonic (3300 Hz) down by tens of decibels, the two in series by
    // about twice as many.
    const auto harmonicLevel = [] (float filter1On, float filter2On) {
        Patch patch;
        patch.filterOn = { filter1On, filter2On };
        patch.cutoff = { 500.0f, 500.0f };
        SynthRig rig (1, 48000.0, 512, patch);
        const auto out = rig.render (48000, { { 0, noteOn (45) } });
        return toneLevel (out, 0, 4800, 43200, rig.sampleRate, 3300.0);
    };

    const double open = harmonicLevel (0, 0);
    const double first = harmonicLevel (1, 0);
    const double second = harmonicLevel (0, 1);
    const double both = harmonicLevel (1, 1);
    EXPECT_NEAR (open, 2.0 / (juce::MathConstants<double>::pi * 30.0), 0.002);
    EXPECT_LT (first, open * 1.0e-2);
    EXPECT_NEAR (second, first, first * 0.05);
    EXPECT_LT (both, first * 1.0e-2);

    // The envelope comes first: a resonant filter rings on after the envelope
    // has closed, where the unfiltered voice is silent at once.
    const auto levelAfterRelease = [] (float filterOn) {
        Patch patch;
        patch.release = 0.001f;
        patch.filterOn = { filterOn, 0.0f };
        patch.cutoff = { 1000.0f, 20000.0f };
        patch.resonance = { 9.0f, 0.0f };
        SynthRig rig (1, 48000.0, 512, patch);
        auto out = rig.render (9600, { { 0, noteOn (45) }, { 4800, noteOff (45) } });
        return peak (out, 0, 4800 + 100, 200);
    };
    EXPECT_EQ (levelAfterRelease (0.0f), 0.0);
    EXPECT_GT (levelAfterRelease (1.0f), 1.0e-3);
}

TEST (SynthVoice, FilterDisplayShowsTheWorkingCutoffTheFilterUses)
{
    // The filter envelope sweeps filter 1 (amount 80) through attack, decay and
    // release; filter 2 sits at its cutoff. After every block each display
    // holds the working cutoff of the settings last handed to its filter,
    // whose left filter works at exactly that cutoff.
    Patch patch;
    patch.filterOn = { 1.0f, 1.0f };
    patch.cutoff = { 300.0f, 5000.0f };
    SynthRig rig (1, 48000.0, 256, patch);
    auto& voice = rig.voice (0);
    voice.envelopeOn[1] = 1.0f;
    voice.filters[0].envelopeAmount = 80.0f;
    voice.envelopeSettings[1].attack->setBaseValue (0.05f);
    voice.envelopeSettings[1].decay->setBaseValue (0.1f);
    voice.envelopeSettings[1].sustain->setBaseValue (0.4f);
    voice.envelopeSettings[1].release->setBaseValue (0.1f);

    std::set<float> shown;
    for (int block = 0; block < 60; ++block)
    {
        rig.render (256, block == 0 ? TimedEvents { { 0, noteOn (57) } }
                                    : block == 40 ? TimedEvents { { 0, noteOff (57) } }
                                                  : TimedEvents {});
        for (size_t f = 0; f < 2; ++f)
        {
            SCOPED_TRACE (testing::Message() << "block " << block << " filter " << f);
            const auto& filter = voice.filters[f];
            const float working = FilterBank::workingCutoff (filter.getCachedSettings().cutoff, filter.getCachedEnvelopeModulation());
            EXPECT_EQ (voice.filterDisplayCutoff[f].load(), working);
            EXPECT_EQ (voice.filters[f].bank.getLeftFilter().getCurrentCutoff(), (double) working);
        }
        shown.insert (voice.filterDisplayCutoff[0].load());
    }

    EXPECT_GT (shown.size(), 30u);
    EXPECT_EQ (voice.filterDisplayCutoff[1].load(), 5000.0f);
}

TEST (SynthVoice, ControlRateDecidesWhenTuningChangesArrive)
{
    for (int divisor : { 1, 60, 250 })
    {
        SCOPED_TRACE (divisor);
        Patch patch;
        patch.controlRateDivisor = divisor;
        SynthRig rig (1, 48000.0, 1, patch);
        auto& voice = rig.voice (0);
        rig.render (1, { { 0, noteOn (60) } });   // the first sample is a tick

        voice.oscCoarses[0]->setBaseValue (12.0f);
        int samples = 0;
        while (std::abs (oscillatorPitch (voice) - 72.0) > 1.0e-3 && samples < 1000)
        {
            rig.render (1);
            ++samples;
        }
        EXPECT_EQ (samples, divisor);
    }
}

//==============================================================================
// Set-up and modulation targets

TEST (SynthVoice, PreparationRegistersSeventyTargetsWithTheirRangesAndBases)
{
    SynthRig rig (3);
    for (int i = 0; i < 3; ++i)
    {
        auto& voice = rig.voice (i);
        EXPECT_TRUE (voice.isPrepared);
        ASSERT_EQ (voice.modulationTargets.size(), 70u);
        for (auto& [id, binding] : voice.modulationTargets)
        {
            auto value = binding.value.lock();
            ASSERT_NE (value, nullptr) << id;
            EXPECT_TRUE (binding.perVoice);
            EXPECT_EQ (value->id.toStdString(), id);
            EXPECT_TRUE (value->isVoiceValue);
            EXPECT_EQ (value->voiceNumber, i + 1);
        }
        for (const char* absent : { "GLIDEAMOUNT", "V1PAN", "MACROOSCDETUNE", "NONE" })
            EXPECT_EQ (voice.modulationTargets.count (absent), 0u) << absent;
    }

    struct Case
    {
        const char* id;
        float scale, base;
        bool exponential;
    };
    const Case cases[] = {
        { "MODWHEEL", 127.0f, 0.0f, false }, { "VOICEMOD", 1.0f, 1.0f, false }, { "SLOP", 2.0f, 1.0f, false },
        { "OSC3COARSE", 192.0f, 0.0f, false }, { "OSC7FINE", 200.0f, 0.0f, false }, { "OSC2GAIN", 2.0f, 1.0f, false },
        { "OSC5PAN", 2.0f, 0.0f, false }, { "OSC1SHAPE", 1.0f, 0.5f, false }, { "FILTERFREQ", 19980.0f, 0.0f, true },
        { "FILTER2FREQ", 19980.0f, 0.0f, false }, { "FILTER2RES", 10.0f, 0.0f, false }, { "FILTERMIX", 1.0f, 0.0f, false },
        { "LFO2FREQ", 60.0f - 0.001f, 0.0f, false }, { "ATTACK3", 12.0f - 0.0001f, 0.0f, false },
        { "FILTERDECAY", 12.0f, 0.0f, false }, { "SUSTAIN", 0.999f, 0.0f, false }, { "RELEASE", 12.0f - 0.001f, 0.0f, false },
        { "ADSR2", 0.0f, 0.0f, false }, { "VELOCITY", 0.0f, 0.0f, false }, { "AFTERTOUCH", 0.0f, 0.0f, false },
    };
    Patch untouched;
    untouched.oscillatorOn = {};
    SynthRig fresh (1, 48000.0, 512, untouched);
    fresh.synth.rebuildVoices (1, 48000.0, 512, 2);   // prepared, no patch pushed
    auto& voice = fresh.voice (0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto value = voice.modulationTargets.at (c.id).value.lock();
        EXPECT_FLOAT_EQ (value->scale, c.scale);
        EXPECT_EQ (value->baseValue, c.base);
        EXPECT_EQ ((bool) value->exponential, c.exponential);
    }

    // Preparing again keeps the same 70 objects.
    const auto before = voice.modulationTargets.at ("OSC4GAIN").value.lock();
    voice.prepareToPlay (44100.0, 256, 2);
    EXPECT_EQ (voice.modulationTargets.size(), 70u);
    EXPECT_EQ (voice.modulationTargets.at ("OSC4GAIN").value.lock(), before);
}

TEST (SynthVoice, PreparationResetsSmoothersPhasesAndControllerSources)
{
    SynthRig rig (1);
    auto& voice = rig.voice (0);
    rig.render (512, { { 0, noteOn (60) }, { 0, controller (1, 100) } });

    for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
        voice.channels[k].oscillator.randomPhase = k % 2 == 0;
    voice.prepareToPlay (48000.0, 512, 2);

    EXPECT_EQ (voice.modWheel->baseValue, 0.0f);
    EXPECT_EQ (voice.velocity->baseValue, 0.0f);
    EXPECT_EQ (voice.keyTrack->baseValue, 0.0f);
    for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
    {
        const double phase = voice.channels[k].oscillator.getPhase();
        if (k % 2 == 0)
        {
            EXPECT_TRUE (phase >= 0.0 && phase <= 6.2) << k;
        }
        else
        {
            EXPECT_EQ (phase, 0.0) << k;
        }
        EXPECT_EQ (voice.channels[k].appliedCents, 0.0f);
    }
    for (auto& channel : voice.channels)
    {
        EXPECT_FALSE (channel.gainSmoother.isSmoothing());
        EXPECT_FALSE (channel.panSmoother.isSmoothing());
    }
    EXPECT_FALSE (voice.output.panSmoother.isSmoothing());
}
