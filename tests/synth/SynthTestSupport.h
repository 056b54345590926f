#pragma once

// A headless stand-in for the processor around the synthesizer: it builds the
// voices, pushes a patch into them the way the processor's settings walks do,
// and renders blocks with MIDI exactly as the render loop does (a pending voice
// rebuild runs at the start of a block, whose MIDI is then played as usual).
// Plus what the synthesizer tests share: MIDI played one message per sample,
// RMS and peak levels, and pitch from the spectrum (AudioMeasures.h).

#include "AudioMeasures.h"
#include "TimedMidi.h"
#include "synth/SynthSound.h"
#include "synth/TavrinSynthesizer.h"

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace synthtest
{
// What the processor would push into every voice; the defaults are one plain saw
// at unity level with an amplitude envelope that opens at once and holds 1.
struct Patch
{
    std::array<int, SynthVoice::numOscillators> waveTypes { 2, 1, 1, 1, 1, 1, 1 };
    std::array<float, SynthVoice::numOscillators> oscillatorOn { 1, 0, 0, 0, 0, 0, 0 };
    float gain = 1.0f;
    float coarse = 0.0f;
    float fine = 0.0f;
    float pitchBendRange = 2.0f;

    bool ampEnvelopeOn = true;
    float attack = 0.0001f, decay = 0.0001f, sustain = 1.0f, release = 0.01f;

    std::array<float, 2> filterOn { 0, 0 };
    std::array<int, 2> filterType { 2, 2 };
    std::array<float, 2> cutoff { 20000.0f, 20000.0f };
    std::array<float, 2> resonance { 0.0f, 0.0f };
    std::array<float, 2> filterMix { 1.0f, 1.0f };

    SynthVoice::Mode voiceMode = SynthVoice::Mode::poly;
    bool unison = false;
    float glideAmount = 1.0f;
    bool scaledGlide = false;
    bool alwaysGlide = false;
    int controlRateDivisor = 60;
};

class SynthRig
{
public:
    explicit SynthRig (int numVoices = 8, double rate = 48000.0, int block = 512, Patch initialPatch = {})
        : sampleRate (rate), blockSize (block), patch (initialPatch)
    {
        synth.addSound (new SynthSound());
        synth.voiceMode = patch.voiceMode;
        rebuild (numVoices);
    }

    // The voices made anew in place, as the host's preparation makes them,
    // with the rig's patch.
    void rebuild (int numVoices)
    {
        synth.rebuildVoices (numVoices, sampleRate, blockSize, 2);
        applyPatch();
    }

    // From any thread: the next block starts with a rebuild to this many voices.
    void rebuildAtNextBlock (int numVoices) { voicesAsked = numVoices; }

    void applyPatch()
    {
        synth.unisonMode = patch.unison ? 1.0f : 0.0f;
        synth.alwaysGlide = patch.alwaysGlide;
        synth.forEachVoice ([this] (SynthVoice& v) {
            v.randomPhase = false;
            for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            {
                v.oscillatorOn[k] = patch.oscillatorOn[k];
                v.channels[k].oscillator.setWaveType (patch.waveTypes[k]);
                v.channels[k].oscillator.randomPhase = false;
                v.channels[k].oscillator.pitchBendRange = patch.pitchBendRange;
                v.oscGains[k]->setBaseValue (patch.gain);
                v.oscCoarses[k]->setBaseValue (patch.coarse);
                v.oscFines[k]->setBaseValue (patch.fine);
            }

            v.envelopeOn[0] = patch.ampEnvelopeOn ? 1.0f : 0.0f;
            auto& amp = v.envelopeSettings[0];
            amp.attack->setBaseValue (patch.attack);
            amp.decay->setBaseValue (patch.decay);
            amp.sustain->setBaseValue (patch.sustain);
            amp.release->setBaseValue (patch.release);

            for (size_t f = 0; f < 2; ++f)
            {
                v.filterOn[f] = patch.filterOn[f];
                v.filters[f].type = patch.filterType[f];
                v.filters[f].freq->setBaseValue (patch.cutoff[f]);
                v.filters[f].res->setBaseValue (patch.resonance[f]);
                v.filters[f].mix->setBaseValue (patch.filterMix[f]);
            }

            v.voiceMode = patch.voiceMode;
            v.glideAmount = patch.glideAmount;
            v.scaledGlide = patch.scaledGlide;
            v.alwaysGlide = patch.alwaysGlide;
            v.controlRateDivisor = patch.controlRateDivisor;
        });
    }

    // Renders numSamples in blocks; each event's position counts from the start
    // of this call. beforeEachSample (n), where given, runs where the processor
    // runs its matrix passes: before the MIDI and the render of sample n (also
    // counted from the start of this call).
    juce::AudioBuffer<float> render (int numSamples, const TimedEvents& events = {},
                                     const std::function<void (int)>& beforeEachSample = {})
    {
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int length = std::min (blockSize, numSamples - start);
            if (const int asked = voicesAsked.exchange (-1); asked >= 0)
                rebuild (asked);

            gatherBlockMidi (midi, events, start, length);

            block.setSize (2, length, false, false, true);
            block.clear();
            if (beforeEachSample)
                synth.renderBlock (block, midi, [&beforeEachSample, start] (int s) { beforeEachSample (start + s); });
            else
                synth.renderBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, block, c, 0, length);
        }
        return out;
    }

    SynthVoice& voice (int index) { return *synth.getSynthVoice (index); }

    double sampleRate;
    int blockSize;
    Patch patch;
    TavrinSynthesizer synth;

private:
    std::atomic<int> voicesAsked { -1 };
};

inline juce::MidiMessage noteOn (int note, int velocity = 100, int channel = 1)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

inline juce::MidiMessage noteOff (int note, int channel = 1)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 64);
}

inline juce::MidiMessage controller (int number, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

// Hands the messages to the synthesizer one per sample, in order.
inline void play (SynthRig& rig, const std::vector<juce::MidiMessage>& messages)
{
    TimedEvents events;
    for (size_t i = 0; i < messages.size(); ++i)
        events.emplace_back ((int) i, messages[i]);
    rig.render ((int) messages.size() + 1, events);
}

// Note-ons for 60 .. 67, which go to voices 1 .. 8 in turn.
inline std::vector<juce::MidiMessage> eightNotes()
{
    std::vector<juce::MidiMessage> eight;
    for (int i = 0; i < 8; ++i)
        eight.push_back (noteOn (60 + i));
    return eight;
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return (double) buffer.getRMSLevel (channel, start, length);
}

inline double peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return (double) buffer.getMagnitude (channel, start, length);
}

using audiomeasure::centsBetween;
using audiomeasure::dominantFrequency;
using audiomeasure::largestDifference;
using audiomeasure::noteFrequency;
using audiomeasure::toneLevel;
} // namespace synthtest
