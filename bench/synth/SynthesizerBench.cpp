#include "synth/SynthSound.h"
#include "synth/TavrinSynthesizer.h"
#include "synth/TwoPi.h"

#include <benchmark/benchmark.h>
#include <array>
#include <cmath>

// The whole engine under its heaviest ordinary load: an eight-note chord on eight
// voices with all seven oscillators sounding (Sine .. Saw-Square), both filters
// on with the filter envelope sweeping the first, the three envelopes running, at
// 48 kHz in blocks of 512. Each iteration plays the chord again and renders 10 s;
// "cpu_per_audio_second" is the CPU time spent per second of audio (0.05 means
// 5 % of one core). Three filter set-ups: the default model ("Ladder-LP2") in
// both slots without drive; the costliest pair (the diode ladder and a four-pole
// ladder, both driven); and the default pair with both cutoffs of every voice
// moved before every sample, as matrix rows from an LFO move them.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double audioSeconds = 10.0;

struct FilterSetUp
{
    int types[2];
    float drive;
    bool modulatedCutoffs;
};

constexpr FilterSetUp filterSetUps[] = { { { 1, 1 }, 0.0f, false }, { { 9, 2 }, 0.2f, false }, { { 1, 1 }, 0.0f, true } };

void setUpChordPatch (SynthVoice& voice, const FilterSetUp& filterSetUp)
{
    voice.randomPhase = false;
    for (size_t k = 0; k < SynthVoice::numOscillators; ++k)
    {
        voice.oscillatorOn[k] = 1.0f;
        voice.channels[k].oscillator.setWaveType ((int) k + 1);
        voice.oscGains[k]->setBaseValue (0.1f);
        voice.oscFines[k]->setBaseValue ((float) k * 3.0f - 9.0f);
        voice.oscPans[k]->setBaseValue ((float) k / 3.0f - 1.0f);
    }

    const float envelopes[3][4] = { { 0.01f, 0.3f, 0.7f, 0.5f }, { 0.2f, 1.5f, 0.3f, 0.8f }, { 0.5f, 0.5f, 0.5f, 0.5f } };
    for (size_t e = 0; e < 3; ++e)
    {
        voice.envelopeOn[e] = 1.0f;
        auto& settings = voice.envelopeSettings[e];
        settings.attack->setBaseValue (envelopes[e][0]);
        settings.decay->setBaseValue (envelopes[e][1]);
        settings.sustain->setBaseValue (envelopes[e][2]);
        settings.release->setBaseValue (envelopes[e][3]);
    }

    const float cutoffs[2] = { 800.0f, 6000.0f };
    for (size_t f = 0; f < 2; ++f)
    {
        voice.filterOn[f] = 1.0f;
        voice.filters[f].type = filterSetUp.types[f];
        voice.filters[f].envelopeAmount = f == 0 ? 40.0f : 0.0f;
        voice.filters[f].freq->setBaseValue (cutoffs[f]);
        voice.filters[f].res->setBaseValue (1.0f);
        voice.filters[f].mix->setBaseValue (1.0f);
        voice.filters[f].overdrive->setBaseValue (filterSetUp.drive);
    }
}

void eightVoiceChord (benchmark::State& state)
{
    TavrinSynthesizer synth;
    synth.addSound (new SynthSound());
    synth.rebuildVoices (8, sampleRate, blockSize, 2);
    const auto& filterSetUp = filterSetUps[state.range (0)];
    synth.forEachVoice ([&filterSetUp] (SynthVoice& voice) { setUpChordPatch (voice, filterSetUp); });

    juce::MidiBuffer chord;
    for (int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    const juce::MidiBuffer nothing;

    juce::AudioBuffer<float> block (2, blockSize);
    const int numBlocks = (int) (audioSeconds * sampleRate / blockSize);

    // A 3 Hz sine around each filter's cutoff, written into every voice.
    std::array<SynthVoice*, TavrinSynthesizer::maxVoices> voices {};
    for (int v = 0; v < synth.getNumVoices(); ++v)
        voices[(size_t) v] = synth.getSynthVoice (v);
    double lfoPhase = 0.0;
    const auto moveCutoffs = [&] (int)
    {
        lfoPhase += 3.0 / sampleRate;
        const auto lfo = (float) std::sin (twopi::exact * lfoPhase);
        for (auto* voice : voices)
            if (voice != nullptr)
                for (size_t f = 0; f < 2; ++f)
                    voice->filters[f].freq->setBaseValue ((f == 0 ? 800.0f : 6000.0f) * (1.0f + 0.5f * lfo));
    };

    for (auto _ : state)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            if (filterSetUp.modulatedCutoffs)
                synth.renderBlock (block, b == 0 ? chord : nothing, moveCutoffs);
            else
                synth.renderBlock (block, b == 0 ? chord : nothing);
            benchmark::DoNotOptimize (block.getReadPointer (0)[blockSize - 1]);
        }
    }

    state.counters["cpu_per_audio_second"] = benchmark::Counter ((double) state.iterations() * audioSeconds,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (eightVoiceChord)->Unit (benchmark::kMillisecond)->Arg (0)->Arg (1)->Arg (2)->ArgName ("filterSetUp");
