/*
 * Renders a fixed synth patch with fixed MIDI and checks the samples exactly. A table row feeds
 * three helpers: one builds the patch, one sets base values and seeds on a voice, one turns
 * seconds into timed MIDI events. The first test also passes a callback that moves parameters
 * before a sample is rendered, then compares a fingerprint of the buffer with the one stored in
 * the row. The second renders two rows with and without a callback and compares the results with
 * each other. Voices must be set up after the rig is built and before it renders.
 */
#include "GoldenOutput.h"
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

using namespace synthtest;

namespace
{
// One reference render of the whole engine: a patch with every oscillator, all
// three envelopes and both filters on, MIDI that plays, bends, steals and
// releases, and values moved before every sample the way the matrix moves them.
struct ReferenceScenario
{
    const char* name;
    double sampleRate;
    int blockSize;
    int controlRateDivisor;
    std::array<int, SynthVoice::numOscillators> waveTypes;
    std::array<int, 2> filterTypes;
    bool cycleSecondFilterType;   // steps filter 2 through the ladder modes and the others
    float resonance, mix, drive, envelopeAmount;
    std::array<int, 3> curves;
    std::array<int, 3> lfoShapes;   // 0: that LFO off
    bool legatoLine;                // unison legato line instead of a chord
    // Fingerprint of the modulated render, in hex. A change to this row, to the helpers below or
    // to the render length changes the samples and so calls for a new value.
    const char* expected;
};

// The second test picks rows 1 and 4 by position, so a row inserted before them changes what it
// covers.
constexpr ReferenceScenario referenceScenarios[] = {
    { "chord, ladder pair, filter envelope sweep", 48000.0, 512, 60, { 1, 2, 3, 4, 5, 6, 7 }, { 1, 1 }, false,
      5.0f, 1.0f, 0.0f, 40.0f, { 1, 1, 1 }, { 0, 0, 0 }, false, "0xb20a2a727fbb516e" },
    { "chord, diode and driven four-pole ladder", 48000.0, 512, 60, { 1, 2, 3, 4, 5, 6, 7 }, { 9, 2 }, false,
      8.0f, 1.0f, 0.2f, 70.0f, { 3, 6, 9 }, { 1, 6, 11 }, false, "0xf507be3583690b9b" },
    { "chord, Korg-35 pair driven past full, dry blend", 44100.0, 300, 60, { 7, 6, 5, 4, 3, 2, 1 }, { 7, 8 }, false,
      5.0f, 0.7f, 1.5f, 100.0f, { 2, 4, 13 }, { 4, 7, 15 }, false, "0x191d4f18d53b9f7c" },
    { "chord, multi-mode and every ladder mode in turn", 48000.0, 64, 7, { 8, 3, 6, 4, 7, 5, 2 }, { 10, 3 }, true,
      9.0f, 0.35f, 0.6f, 60.0f, { 5, 8, 11 }, { 2, 8, 20 }, false, "0xad5a3d0de2a06c29" },
    { "unison legato line with glide, LFOs moving everything", 44100.0, 128, 1, { 2, 6, 4, 1, 7, 3, 5 }, { 2, 10 }, false,
      3.0f, 0.8f, 0.05f, 50.0f, { 7, 10, 12 }, { 3, 5, 9 }, true, "0x477783cd5b55cb9d" },
    { "chord at 96 kHz, no-type first filter", 96000.0, 512, 60, { 3, 8, 2, 5, 6, 1, 4 }, { 0, 6 }, false,
      2.0f, 0.9f, 0.0f, 25.0f, { 1, 2, 3 }, { 10, 0, 14 }, false, "0xb373c5bf16362514" },
};

Patch referencePatch (const ReferenceScenario& scenario)
{
    Patch patch;
    patch.voiceMode = scenario.legatoLine ? SynthVoice::Mode::legato : SynthVoice::Mode::poly;
    patch.unison = scenario.legatoLine;
    patch.glideAmount = 0.3f;
    patch.controlRateDivisor = scenario.controlRateDivisor;
    return patch;
}

void setUpReferenceVoice (SynthVoice& v, const ReferenceScenario& scenario)
{
    v.controlRateDivisor = scenario.controlRateDivisor;
    for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
    {
        v.oscillatorOn[k] = 1.0f;
        v.channels[k].oscillator.setWaveType (scenario.waveTypes[k]);
        // The voice number keeps seeds apart between voices while repeating them from run to run:
        // voice 1 gets 16 to 22, voice 2 gets 32 to 38.
        v.channels[k].oscillator.setRandomSeed (16 * v.voiceNumber + (int) k);
        v.oscGains[k]->setBaseValue (0.1f);
        // Spreads the seven oscillators evenly around zero: -9, -6, -3, 0, 3, 6, 9.
        v.oscFines[k]->setBaseValue ((float) k * 3.0f - 9.0f);
        v.oscPans[k]->setBaseValue ((float) k / 3.0f - 1.0f);
    }

    // One row per envelope, in the order attack, decay, sustain, release.
    const float times[3][4] = { { 0.01f, 0.3f, 0.7f, 0.2f }, { 0.2f, 0.5f, 0.3f, 0.3f }, { 0.3f, 0.4f, 0.5f, 0.2f } };
    for (size_t e = 0; e < 3; ++e)
    {
        v.envelopeOn[e] = 1.0f;
        v.envelopeCurves[e] = scenario.curves[e];
        auto& settings = v.envelopeSettings[e];
        settings.attack->setBaseValue (times[e][0]);
        settings.decay->setBaseValue (times[e][1]);
        settings.sustain->setBaseValue (times[e][2]);
        settings.release->setBaseValue (times[e][3]);
    }

    const float cutoffs[2] = { 700.0f, 5000.0f };
    for (size_t f = 0; f < 2; ++f)
    {
        v.filterOn[f] = 1.0f;
        v.filters[f].type = scenario.filterTypes[f];
        // Only the first filter follows the envelope; the second gets its cutoff movement from LFO
        // 1 in the modulated render.
        v.filters[f].envelopeAmount = f == 0 ? scenario.envelopeAmount : 0.0f;
        v.filters[f].freq->setBaseValue (cutoffs[f]);
        v.filters[f].res->setBaseValue (scenario.resonance);
        v.filters[f].mix->setBaseValue (scenario.mix);
        v.filters[f].overdrive->setBaseValue (scenario.drive);
    }

    for (size_t j = 0; j < 3; ++j)
    {
        // Shape 0 switches the LFO off here, though its waveform, seed and rate are still set
        // below.
        v.lfoOn[j] = scenario.lfoShapes[j] != 0 ? 1.0f : 0.0f;
        v.lfoRetrigger[j] = j == 1;
        v.lfos[j].setRandomSeed (100 * v.voiceNumber + (int) j);
        v.lfos[j].setWaveform (scenario.lfoShapes[j]);
        v.lfos[j].setControlDivisor (scenario.controlRateDivisor);
        v.lfoFreqs[j]->setBaseValue (0.7f + 2.9f * (float) j);
    }
}

// Stands in for matrix rows: LFO 1 moves the second cutoff, LFO 2 the
// oscillator pans, LFO 3 the first filter's mix and the third envelope the
// shapes, every sample; every 4000 samples a tune, a gain, a resonance and an
// LFO rate step, and (where asked) the second filter changes type.
void modulateReferenceVoice (SynthVoice& v, int n, const ReferenceScenario& scenario)
{
    const float lfo1 = v.lfoOutputs[0]->baseValue;
    const float lfo2 = v.lfoOutputs[1]->baseValue;
    const float lfo3 = v.lfoOutputs[2]->baseValue;
    const float envelope3 = v.envelopeOutputs[2]->baseValue;

    // An LFO value of -1 gives 500, 0 gives 3000 and 1 gives 5500, replacing the 5000 from the
    // set-up.
    v.filters[1].freq->setBaseValue (3000.0f + 2500.0f * lfo1);
    // The clamp matters when the base mix is near an end: 1.0 with an LFO value of 0.5 would be
    // 1.15 and is held at 1.
    v.filters[0].mix->setBaseValue (std::clamp (scenario.mix + 0.3f * lfo3, 0.0f, 1.0f));
    for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
    {
        v.oscPans[k]->setBaseValue (std::clamp ((float) k / 3.0f - 1.0f + 0.5f * lfo2, -1.0f, 1.0f));
        // Even and odd oscillators move in opposite directions from 0.5: at an envelope value of 1
        // they reach 0.95 and 0.05.
        v.oscShapes[k]->setBaseValue (0.5f + (k % 2 == 0 ? 0.45f : -0.45f) * envelope3);
    }

    // Sample 0 counts as a step too, so the set-up values of these parameters are replaced before
    // anything is heard.
    if (n % 4000 == 0)
    {
        const int step = n / 4000;
        v.oscCoarses[2]->setBaseValue ((float) (step % 3 - 1));
        v.oscGains[1]->setBaseValue (0.05f + 0.02f * (float) (step % 4));
        // Climbs in quarters and starts over: a resonance of 8 gives 0, 2, 4, 6, 8, then 0 again.
        v.filters[0].res->setBaseValue (scenario.resonance * (float) (step % 5) * 0.25f);
        v.lfoFreqs[0]->setBaseValue (0.5f + (float) (step % 7));
        // Walks through types 0 to 10. At 48 kHz, 1.4 seconds is 67200 samples, hence steps 0 to
        // 16, enough to visit all eleven.
        if (scenario.cycleSecondFilterType)
            v.filters[1].type = step % 11;
    }
}

TimedEvents referenceEvents (const ReferenceScenario& scenario)
{
    const auto at = [&scenario] (double seconds) { return (int) (seconds * scenario.sampleRate); };
    TimedEvents events;

    if (scenario.legatoLine)
    {
        // Note 67 overlaps the held 60 and is let go first, so the line has a key to return to. No
        // key is down from 0.9 to 1.0, so 55 begins a new phrase.
        events = { { 0, noteOn (60, 90) }, { at (0.25), noteOn (67, 110) }, { at (0.4), juce::MidiMessage::pitchWheel (1, 12000) },
                   { at (0.6), noteOff (67) }, { at (0.9), noteOff (60) }, { at (1.0), noteOn (55, 70) },
                   { at (1.1), controller (1, 100) }, { at (1.2), juce::MidiMessage::channelPressureChange (1, 80) } };
        return events;
    }

    // Eight notes for the rig's eight voices, so later notes find no voice that was never used.
    const int chord[] = { 48, 52, 55, 59, 62, 64, 67, 71 };
    // Starts fall three samples apart, from 0 to 21, with velocities rising from 60 to 116.
    for (size_t i = 0; i < 8; ++i)
        events.emplace_back ((int) i * 3, noteOn (chord[i], 60 + 8 * (int) i));
    events.emplace_back (at (0.3), juce::MidiMessage::pitchWheel (1, 12000));
    events.emplace_back (at (0.4), controller (1, 64));
    events.emplace_back (at (0.5), juce::MidiMessage::channelPressureChange (1, 100));
    for (size_t i = 0; i < 8; i += 2)
        events.emplace_back (at (0.8), noteOff (chord[i]));
    // Notes 48, 55, 62 and 67 have been let go by now, so this note and the next can take released
    // voices and leave the held ones alone.
    events.emplace_back (at (1.0), noteOn (74, 127));
    events.emplace_back (at (1.05), noteOn (76, 40));
    events.emplace_back (at (1.2), juce::MidiMessage::pitchWheel (1, 2000));
    return events;
}
} // namespace

// The engine's output for fixed, seeded scenarios, bit for bit: work that makes
// the render cheaper must leave every sample as it was.
TEST (TavrinSynthesizer, RendersTheReferenceScenariosBitForBit)
{
    for (const auto& scenario : referenceScenarios)
    {
        SCOPED_TRACE (scenario.name);
        // A fresh rig per scenario, so no phase, envelope or pedal state carries over from the row
        // before.
        SynthRig rig (8, scenario.sampleRate, scenario.blockSize, referencePatch (scenario));
        rig.synth.forEachVoice ([&scenario] (SynthVoice& v) { setUpReferenceVoice (v, scenario); });

        const auto out = rig.render ((int) (1.4 * scenario.sampleRate), referenceEvents (scenario), [&] (int n) {
            rig.synth.forEachVoice ([n, &scenario] (SynthVoice& v) { modulateReferenceVoice (v, n, scenario); });
        });

        golden::Fingerprint fingerprint;
        fingerprint.add (out);
        golden::dumpIfAsked (std::string ("engine ") + scenario.name, out);
        // Floating-point results can differ in the last bits between compilers and processors, so
        // the stored value is compared on the reference platform only. The level checks below run
        // everywhere and catch a silent channel.
        if (golden::referencePlatform)
        {
            EXPECT_EQ (fingerprint.hex(), scenario.expected);
        }
        EXPECT_GT (rms (out, 0, 0, out.getNumSamples()), 1.0e-3);
        EXPECT_GT (rms (out, 1, 0, out.getNumSamples()), 1.0e-3);
    }
}

// Rendered in runs from one MIDI event to the next, voice by voice, the engine
// gives every sample exactly as rendering sample by sample does.
TEST (TavrinSynthesizer, RunsBetweenMidiEventsRenderAsSampleBySample)
{
    for (const auto& scenario : { referenceScenarios[1], referenceScenarios[4] })
    {
        SCOPED_TRACE (scenario.name);
        std::array<juce::AudioBuffer<float>, 2> outputs;
        for (size_t way = 0; way < outputs.size(); ++way)
        {
            // Both ways need their own rig with the same seeds; reusing one would start the second
            // render from the state the first left behind.
            SynthRig rig (8, scenario.sampleRate, scenario.blockSize, referencePatch (scenario));
            rig.synth.forEachVoice ([&scenario] (SynthVoice& v) { setUpReferenceVoice (v, scenario); });

            const int length = (int) (1.3 * scenario.sampleRate);
            // The empty callback changes no parameter; its presence alone makes the rig go sample
            // by sample. The set-up values therefore stand for the whole render.
            outputs[way] = way == 0 ? rig.render (length, referenceEvents (scenario))
                                    : rig.render (length, referenceEvents (scenario), [] (int) {});
        }

        // The two renders are compared with each other, not with a stored value, so this holds on
        // any platform.
        golden::Fingerprint runs, samples;
        runs.add (outputs[0]);
        samples.add (outputs[1]);
        EXPECT_EQ (runs.hex(), samples.hex());
        // Two silent buffers would match as well, so the render must also have some level.
        EXPECT_GT (rms (outputs[0], 0, 0, outputs[0].getNumSamples()), 1.0e-3);
    }
}
