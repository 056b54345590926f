/*
 * Runs twin rigs in lockstep: both get the same patch, voice settings, notes and key releases, and
 * only the way a run is rendered differs, by two renderSamples calls or by one
 * VoicePairRender::render. A table of cases chooses the two voices' filters and envelopes and cuts
 * the sound into runs. Voice state carries over from run to run within a case, so a difference one
 * run leaves behind can surface in a later one. The table is gone through once per lane setting of
 * LadderFilter, which is set before the rigs are built.
 */
#include "SynthTestSupport.h"
#include "synth/VoicePairRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace synthtest;

TEST (VoicePairRender, GivesWhatEachVoiceGivesAlone)
{
    // Two voices rendered side by side (their ladders' passes in one loop)
    // against the same two rendered one after the other: every sample and
    // every later sample (the states left behind) the same, bit for bit,
    // through moving filter envelopes, each filter model, series filters,
    // short and long runs, the release and the rest.
    struct VoiceSetup
    {
        // In these arrays index 0 is the voice's first filter and index 1 its second; by default
        // only the first is on.
        std::array<float, 2> on { 1.0f, 0.0f };
        std::array<int, 2> type { 2, 2 };
        std::array<float, 2> cutoff { 800.0f, 3000.0f };
        std::array<float, 2> resonance { 4.0f, 0.0f };
        std::array<float, 2> mix { 1.0f, 1.0f };
        std::array<float, 2> drive { 0.0f, 0.0f };
        std::array<float, 2> envelopeAmount { 0.0f, 0.0f };
        float filterAttack = 0.0f;   // 0: the filter envelope is off
        int note = 57;
    };

    struct Case
    {
        const char* name;
        VoiceSetup first, second;
        std::vector<int> runs;
        // An index into runs: the keys are let go once that run has been compared. -1 matches no
        // run, so the notes stay held.
        int releaseAfterRun = -1;
        int controlDivisor = 60;
    };

    VoiceSetup plain, plainOther;
    plainOther.note = 64;
    VoiceSetup moving;
    moving.envelopeAmount = { 80.0f, 0.0f };
    moving.filterAttack = 0.03f;
    VoiceSetup movingSooner = moving;
    // A shorter attack than in moving, so the two envelopes do not pass from attack to decay at
    // the same sample.
    movingSooner.filterAttack = 0.011f;
    movingSooner.note = 64;
    movingSooner.type = { 6, 2 };
    VoiceSetup held;
    held.note = 64;
    held.type = { 4, 2 };
    held.resonance = { 9.0f, 0.0f };

    VoiceSetup partlyDriven;
    partlyDriven.drive = { 0.3f, 0.0f };
    partlyDriven.mix = { 0.7f, 1.0f };
    VoiceSetup driven = partlyDriven;
    driven.drive = { 0.8f, 0.0f };
    driven.mix = { 0.4f, 1.0f };
    driven.type = { 1, 2 };
    driven.note = 61;
    VoiceSetup fullyDriven = held;
    // Drive at its full 1 against partlyDriven's 0.3 makes the case of different kinds; 0.3
    // against 0.8 counts as one kind with different amounts.
    fullyDriven.drive = { 1.0f, 0.0f };

    VoiceSetup seriesLadderFirst;
    seriesLadderFirst.on = { 1.0f, 1.0f };
    seriesLadderFirst.type = { 3, 7 };
    seriesLadderFirst.envelopeAmount = { 50.0f, 30.0f };
    seriesLadderFirst.filterAttack = 0.02f;
    VoiceSetup seriesLadderSecond = seriesLadderFirst;
    // 3 then 7 in the other voice, 9 then 5 here: the ladder sits first in one series and second
    // in the other.
    seriesLadderSecond.type = { 9, 5 };
    seriesLadderSecond.envelopeAmount = { 0.0f, 60.0f };
    seriesLadderSecond.note = 52;
    VoiceSetup multiMode = held;
    multiMode.type = { 10, 2 };
    VoiceSetup filtersOff = held;
    filtersOff.on = { 0.0f, 0.0f };

    const std::vector<int> longRuns { 512, 512, 1000, 333, 2048 };
    // Lengths below the default divisor of 60, just above it (61, 64) and far above it, 2726
    // samples in all, so runs end at many different places between control ticks.
    const std::vector<int> mixedRuns { 1, 7, 333, 64, 3, 1000, 61, 1, 257, 999 };
    const std::vector<Case> cases {
        { "the same ladders, held", plain, plainOther, longRuns },
        { "envelope moving in one voice", moving, held, mixedRuns },
        { "envelopes moving with different change points", moving, movingSooner, mixedRuns },
        { "drives of one kind, different amounts and mixes", partlyDriven, driven, mixedRuns },
        { "drives of different kinds", partlyDriven, fullyDriven, longRuns },
        { "series filters, ladders in different places", seriesLadderFirst, seriesLadderSecond, mixedRuns },
        { "one voice's filter another model", multiMode, moving, mixedRuns },
        { "one voice's filters off", filtersOff, moving, longRuns },
        { "released to rest", moving, driven, { 700, 800, 4096, 4096, 4096, 4096, 4096, 999 }, 1 },
        { "a control tick every sample", moving, seriesLadderSecond, mixedRuns, -1, 1 },
    };

    const auto setUp = [] (SynthVoice& voice, const VoiceSetup& setup)
    {
        for (size_t f = 0; f < 2; ++f)
        {
            voice.filterOn[f] = setup.on[f];
            voice.filters[f].type = setup.type[f];
            voice.filters[f].freq->setBaseValue (setup.cutoff[f]);
            voice.filters[f].res->setBaseValue (setup.resonance[f]);
            voice.filters[f].mix->setBaseValue (setup.mix[f]);
            voice.filters[f].overdrive->setBaseValue (setup.drive[f]);
            voice.filters[f].envelopeAmount = setup.envelopeAmount[f];
        }
        // The attack doubles as the switch: the default 0 turns envelope 1 off, while 0.03 turns
        // it on.
        voice.envelopeOn[1] = setup.filterAttack > 0.0f ? 1.0f : 0.0f;
        voice.envelopeSettings[1].attack->setBaseValue (setup.filterAttack);
        voice.envelopeSettings[1].decay->setBaseValue (0.05f);
        voice.envelopeSettings[1].sustain->setBaseValue (0.3f);
        voice.envelopeSettings[1].release->setBaseValue (0.05f);
    };

    for (bool wide : { false, true })
    {
        // Without wide lanes on this machine only the two-lane pass runs.
        if (wide && ! LadderFilter::wideLanesAvailable())
            continue;
        LadderFilter::allowWideLanes (wide);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << (wide ? ", four lanes" : ", two lanes"));
            Patch patch;
            patch.release = 0.02f;
            patch.controlRateDivisor = c.controlDivisor;
            // Rendering moves a voice's state, so each way of rendering needs voices of its own
            // that start out alike.
            SynthRig alone (2, 48000.0, 512, patch), paired (2, 48000.0, 512, patch);
            for (auto* rig : { &alone, &paired })
            {
                setUp (rig->voice (0), c.first);
                setUp (rig->voice (1), c.second);
                // One sample through the synthesizer starts both notes; from here on the test
                // calls the voices directly.
                rig->render (1, { { 0, noteOn (c.first.note) }, { 0, noteOn (c.second.note) } });
                // Voices that never started would agree on silence and prove nothing.
                ASSERT_TRUE (rig->voice (0).isVoiceActive() && rig->voice (1).isVoiceActive());
            }

            for (size_t r = 0; r < c.runs.size(); ++r)
            {
                const int length = c.runs[r];
                // What voices before these two left in the mix: the order of
                // the additions shows.
                juce::AudioBuffer<float> expected (2, length), actual (2, length);
                // Float addition rounds at each step, so (mix + first) + second may differ from
                // mix + (first + second); on a cleared buffer both would give the same bits. The
                // shift of 7 samples keeps the two channels distinct.
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < length; ++i)
                        expected.setSample (channel, i, 0.3f * std::sin (0.01f * (float) (i + 7 * channel)));
                actual.makeCopyOf (expected);
                alone.voice (0).renderSamples (expected.getWritePointer (0), expected.getWritePointer (1), length);
                alone.voice (1).renderSamples (expected.getWritePointer (0), expected.getWritePointer (1), length);
                VoicePairRender::render (paired.voice (0), paired.voice (1), actual.getWritePointer (0), actual.getWritePointer (1),
                                        length);

                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < length; ++i)
                        ASSERT_TRUE (::sameBits (actual.getSample (channel, i), expected.getSample (channel, i)))
                            << "run " << r << ", channel " << channel << ", sample " << i << ": " << actual.getSample (channel, i)
                            << " instead of " << expected.getSample (channel, i);

                // State the samples need not show is compared after every run too: whether the
                // voice rests, and the cutoff each filter publishes for display.
                for (int v = 0; v < 2; ++v)
                {
                    EXPECT_EQ (paired.voice (v).isResting(), alone.voice (v).isResting()) << "run " << r << ", voice " << v;
                    for (size_t f = 0; f < 2; ++f)
                        EXPECT_EQ (paired.voice (v).filterDisplayCutoff[f].load(), alone.voice (v).filterDisplayCutoff[f].load());
                }

                if ((int) r == c.releaseAfterRun)
                {
                    // Both notes go to both voices, so nothing here depends on which voice was
                    // given which note.
                    for (auto* rig : { &alone, &paired })
                        for (int v = 0; v < 2; ++v)
                            for (int note : { c.first.note, c.second.note })
                                rig->voice (v).releaseKey (note, 0.5f);
                }
            }

            // The releasing case plays 1501 samples before the keys go up, then 21479 more, about
            // 0.45 s at 48 kHz, for the voices to reach rest. Checking alone is enough, since the
            // loop has already compared paired with it.
            if (c.releaseAfterRun >= 0)
            {
                EXPECT_TRUE (alone.voice (0).isResting() && alone.voice (1).isResting()) << "the case should reach the rest";
            }
        }
    }
    // Where wide lanes are unavailable the loop leaves the setting at false, and it would stay so
    // for tests run later in the same process.
    LadderFilter::allowWideLanes (true);
}
