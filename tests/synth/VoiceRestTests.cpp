// A voice rests once its note has rung out (VoiceRest): these tests play it
// through the synthesizer, which takes resting voices first and renders them
// by keeping time.
#include "AllocationCounter.h"
#include "SynthTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include <array>
#include <cmath>

using namespace synthtest;

// A voice whose release has rung out rests: free for the allocator, which
// takes resting voices before any that still sound; one still sounding its
// release is not free yet.
TEST (TavrinSynthesizer, VoicesRestOnceTheirNoteHasRungOutAndAreTakenBeforeSoundingOnes)
{
    SynthRig rig;
    play (rig, eightNotes());

    play (rig, { noteOff (63), noteOff (65) });
    EXPECT_FALSE (rig.voice (3).isResting());
    EXPECT_TRUE (rig.voice (3).isVoiceActive());

    rig.render (4800);   // a tenth of a second; the release takes a hundredth
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (rig.voice (i).isResting(), i == 3 || i == 5);
        EXPECT_EQ (rig.voice (i).isVoiceActive(), ! (i == 3 || i == 5));
    }

    // Voice 2 is older than 3 and 5 but still sounds its release.
    play (rig, { noteOff (62) });
    EXPECT_FALSE (rig.voice (2).isResting());
    play (rig, { noteOn (80), noteOn (81), noteOn (82) });
    EXPECT_EQ (rig.voice (3).currentNote, 80);
    EXPECT_EQ (rig.voice (5).currentNote, 81);
    EXPECT_EQ (rig.voice (2).currentNote, 82);
    EXPECT_FALSE (rig.voice (3).isResting());
}

// Once every note has rung out the engine renders exact silence, and the
// next note on the voice that rested sounds as on a voice that rendered all
// along: its LFO, control ticks, oscillator phases and the memory of its
// triangle went on as rendering moves them. (The voice kept awake holds a
// filter envelope with a long release that moves nothing.) A noise
// oscillator comes back with a walk of its own, the same on every run, at
// the level rendering gives.
TEST (TavrinSynthesizer, ANoteAfterARestSoundsAsAfterRenderingTheSilence)
{
    struct Case
    {
        const char* name;
        std::array<int, SynthVoice::numOscillators> waveTypes;
        bool noise;
    };
    const Case cases[] = { { "saw, triangle, pulse, sine", { 2, 4, 6, 1, 1, 1, 1 }, false },
                           { "saw, triangle, noise, pulse", { 2, 4, 8, 6, 1, 1, 1 }, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Patch patch;
        patch.oscillatorOn = { 1, 1, 1, 1, 0, 0, 0 };
        patch.waveTypes = c.waveTypes;
        patch.filterOn = { 1, 0 };
        patch.cutoff = { 900.0f, 20000.0f };
        patch.resonance = { 6.0f, 0.0f };

        // Rendered all along, rested, and rested again.
        std::array<juce::AudioBuffer<float>, 3> outputs;
        for (size_t way = 0; way < outputs.size(); ++way)
        {
            const bool rests = way > 0;
            SynthRig rig (1, 48000.0, 512, patch);
            auto& v = rig.voice (0);
            v.randomPhase = true;
            for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            {
                v.channels[k].oscillator.randomPhase = true;
                v.channels[k].oscillator.setRandomSeed (5 + (int) k);
            }
            // The voice drew its starting phases as it was prepared, from the C
            // library's generator that every voice reseeds with the clock: drawn
            // again from one seed, the three renders start alike even when a
            // second turns between them.
            std::srand (11);
            for (auto& channel : v.channels)
                channel.oscillator.resetPhase();
            v.lfoOn[0] = 1.0f;
            v.lfos[0].setWaveform (LfoManager::sine);
            v.lfos[0].setControlDivisor (60);
            v.lfoFreqs[0]->setBaseValue (2.3f);
            v.envelopeOn[1] = rests ? 0.0f : 1.0f;
            auto& filterEnvelope = v.envelopeSettings[1];
            filterEnvelope.attack->setBaseValue (0.01f);
            filterEnvelope.sustain->setBaseValue (0.9f);
            filterEnvelope.release->setBaseValue (12.0f);
            v.filters[0].envelopeAmount = 0.0f;

            const TimedEvents events { { 0, noteOn (57) }, { 6000, noteOff (57) }, { 60000, juce::MidiMessage::pitchWheel (1, 12000) },
                                       { 70000, noteOn (60) }, { 80000, noteOff (60) } };
            outputs[way] = rig.render (90000, events);
            EXPECT_EQ (peak (outputs[way], 0, 40000, 20000), 0.0f);
            EXPECT_GT (peak (outputs[way], 0, 70000, 10000), 0.1f);
            EXPECT_EQ (v.isResting(), rests);
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < outputs[0].getNumSamples(); ++i)
                ASSERT_EQ (outputs[1].getSample (ch, i), outputs[2].getSample (ch, i)) << i;

        if (c.noise)
        {
            const double ratio = rms (outputs[1], 0, 70000, 10000) / rms (outputs[0], 0, 70000, 10000);
            EXPECT_GT (ratio, 0.8);
            EXPECT_LT (ratio, 1.25);
            continue;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < outputs[0].getNumSamples(); ++i)
                ASSERT_NEAR (outputs[0].getSample (ch, i), outputs[1].getSample (ch, i), 1.0e-5f) << i;
    }
}

// Resting and waking allocate nothing: a voice with every oscillator kind and
// its LFOs running rests after its note, is silenced while it rests, rests
// again and wakes for the next note.
TEST (TavrinSynthesizer, RestingAndWakingAllocateNothing)
{
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocation counting unavailable";

    Patch patch;
    patch.oscillatorOn = { 1, 1, 1, 1, 1, 1, 1 };
    patch.waveTypes = { 1, 2, 3, 4, 5, 6, 8 };
    SynthRig rig (1, 48000.0, 512, patch);
    rig.synth.forEachVoice ([] (SynthVoice& v) { v.lfoOn = { 1.0f, 1.0f, 1.0f }; });

    std::array<juce::MidiBuffer, 20> blocks;
    blocks[0].addEvent (noteOn (60), 0);
    blocks[0].addEvent (noteOff (60), 100);
    blocks[8].addEvent (noteOn (62), 3);
    blocks[8].addEvent (noteOff (62), 200);
    blocks[15].addEvent (noteOn (64), 50);

    juce::AudioBuffer<float> block (2, 512);
    long allocations = 0;
    std::array<bool, blocks.size()> resting {};
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        block.clear();
        {
            ScopedAllocationCount count;
            if (b == 5)
                rig.voice (0).silence();   // all sound off while it rests
            rig.synth.renderBlock (block, blocks[b]);
            allocations += count.count();
        }
        resting[b] = rig.voice (0).isResting();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (resting[4]);
    EXPECT_FALSE (resting[6]);   // silenced: it stands still
    EXPECT_TRUE (resting[14]);
    EXPECT_FALSE (resting[15]);
    EXPECT_GT (peak (block, 0, 0, 512), 0.01f);
}

// The pitch wheel moved while a voice rests reaches it: its next note on the
// channel, and the wheel's way back, sound at the pitch the wheel gives.
TEST (TavrinSynthesizer, AWheelMovedWhileAVoiceRestsReachesIt)
{
    SynthRig rig (1);
    play (rig, { noteOn (69), noteOff (69) });
    rig.render (4800);
    ASSERT_TRUE (rig.voice (0).isResting());

    play (rig, { juce::MidiMessage::pitchWheel (1, 16383), noteOn (69) });
    EXPECT_NEAR (rig.voice (0).channels[0].oscillator.getFrequency(), 440.0 * std::exp2 (2.0 / 12.0), 0.01);
    play (rig, { juce::MidiMessage::pitchWheel (1, 8192) });
    EXPECT_NEAR (rig.voice (0).channels[0].oscillator.getFrequency(), 440.0 * std::exp2 (0.5 / 8191.5 * 2.0 / 12.0), 0.01);
}
