#pragma once

// A headless stand-in for the processor around the synthesizer: it builds the
// voices, pushes a patch into them the way the processor's settings walks do,
// and renders blocks with MIDI exactly as the render loop does (a pending voice
// rebuild runs at the start of a block, whose MIDI is then played as usual).
// Plus the measurements the synthesizer tests share: pitch from the spectrum,
// RMS and peak levels.

#include "synth/SynthSound.h"
#include "synth/TavrinSynthesizer.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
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

    int voiceMode = 0;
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
        synth.requestVoiceRebuild (numVoices);
        rebuildIfPending();
    }

    // What the processor does at the start of a block.
    void rebuildIfPending()
    {
        if (! synth.isVoiceRebuildPending())
            return;
        synth.rebuildVoices (sampleRate, blockSize, 2);
        applyPatch();
    }

    void applyPatch()
    {
        synth.unisonMode = patch.unison ? 1.0f : 0.0f;
        synth.alwaysGlide = patch.alwaysGlide;
        synth.forEachVoice ([this] (SynthVoice& v) {
            v.randomPhase = false;
            for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
            {
                v.oscillatorOn[k] = patch.oscillatorOn[k];
                v.oscillators[k].setWaveType (patch.waveTypes[k]);
                v.oscillators[k].randomPhase = false;
                v.oscillators[k].pitchBendRange = patch.pitchBendRange;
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
    juce::AudioBuffer<float> render (int numSamples, const std::vector<std::pair<int, juce::MidiMessage>>& events = {},
                                     const std::function<void (int)>& beforeEachSample = {})
    {
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int length = std::min (blockSize, numSamples - start);
            rebuildIfPending();

            midi.clear();
            for (const auto& [position, message] : events)
                if (position >= start && position < start + length)
                    midi.addEvent (message, position - start);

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

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return (double) buffer.getRMSLevel (channel, start, length);
}

inline double peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return (double) buffer.getMagnitude (channel, start, length);
}

inline double centsBetween (double frequency, double reference)
{
    return 1200.0 * std::log2 (frequency / reference);
}

inline double noteFrequency (double note)
{
    return 440.0 * std::exp2 ((note - 69.0) / 12.0);
}

// The strongest spectral peak above minHz, from a Hann-windowed FFT over the
// largest power of two of samples available, refined by a parabola through the
// log magnitudes of the peak bin and its neighbours (accurate to a few
// hundredths of a bin for a steady tone).
inline double dominantFrequency (const float* samples, int numSamples, double sampleRate, double minHz = 20.0)
{
    int order = 0;
    while ((2 << order) <= numSamples)
        ++order;
    const int size = 1 << order;

    std::vector<float> data ((size_t) size * 2, 0.0f);
    for (int n = 0; n < size; ++n)
        data[(size_t) n] = samples[n] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (size - 1)));

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data());

    const int first = std::max (1, (int) (minHz * size / sampleRate));
    int best = first;
    for (int k = first; k < size / 2 - 1; ++k)
        if (data[(size_t) k] > data[(size_t) best])
            best = k;

    const double a = std::log (data[(size_t) best - 1] + 1.0e-30);
    const double b = std::log (data[(size_t) best] + 1.0e-30);
    const double c = std::log (data[(size_t) best + 1] + 1.0e-30);
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (best + offset) * sampleRate / size;
}

// Amplitude of the component at one frequency, from a Hann-windowed DFT (a
// steady sine of amplitude A gives about A).
inline double toneLevel (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double sampleRate, double hz)
{
    const float* x = buffer.getReadPointer (channel, start);
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / (length - 1));
        const double angle = 2.0 * juce::MathConstants<double>::pi * hz * n / sampleRate;
        re += w * x[n] * std::cos (angle);
        im -= w * x[n] * std::sin (angle);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

inline double dominantFrequency (const juce::AudioBuffer<float>& buffer, int channel, int start, int length, double sampleRate)
{
    return dominantFrequency (buffer.getReadPointer (channel, start), length, sampleRate);
}
} // namespace synthtest
