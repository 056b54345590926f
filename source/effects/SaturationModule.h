#pragma once

// The saturation effect of an effect slot: a peak filter that emphasises a band,
// one of five static curves (WaveshaperData), the mirror peak filter that takes
// the emphasis back out, and a dry/wet blend. Effect owns one; the processor's
// render loop pushes the parameters once per block through setParameters, and
// Effect::process runs it on the audio thread. Everything sized by the block
// length is allocated in prepare.

#include "effects/WaveshaperData.h"

#include <juce_dsp/juce_dsp.h>
#include <vector>

class SaturationModule
{
public:
    // Plain parameter values: SATTYPE (as an integer), SATIN, SATOUT, SATFREQ,
    // SATAMOUNT, SATQ and SATDRYWET.
    struct Settings
    {
        int type = 1;
        float input = 1.0f;
        float output = 1.0f;
        float frequency = 250.0f;
        float amount = 0.0f;
        float q = 0.1f;
        float dryWet = 1.0f;
    };

    SaturationModule();

    // Sizes the dry copy for the block length and clears the filters. Not for the audio thread.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Once per block, before process.
    void setParameters (const Settings& settings) noexcept;

    // Processes the first channels of the block (as many as prepared) in place.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Clears the emphasis filters' state.
    void reset() noexcept;

    // Takes the other saturation's voice (its curve, gains and what its
    // emphasis designs were made for) and those designs, not what its
    // filters hold.
    void takeVoiceOf (const SaturationModule& other) noexcept;

    // Makes the block buffer writable ahead of the audio thread (WritablePages).
    void prefaultForWriting() const noexcept;

private:
    // One emphasis filter for every channel: the framework's second-order
    // filter step (its coefficients, its arithmetic, its state snapped to
    // zero after each block), run for two channels at a time side by side.
    struct PeakFilter
    {
        explicit PeakFilter (const juce::dsp::IIR::Coefficients<float>::Ptr& initial) : coefficients (*initial) {}

        void prepare (int numChannels) { states.assign ((size_t) numChannels, {}); }
        void reset() noexcept          { std::fill (states.begin(), states.end(), State {}); }
        void process (juce::dsp::AudioBlock<float> block) noexcept;

        struct State
        {
            float v1 = 0.0f, v2 = 0.0f;
        };

        juce::dsp::IIR::Coefficients<float> coefficients;
        std::vector<State> states;
    };

    void processChunk (juce::dsp::AudioBlock<float> block) noexcept;

    // The rate the emphasis filters are designed at: the prepared rate (44.1 kHz
    // before the first preparation).
    static constexpr double initialDesignRate = 44100.0;

    // The curve, the gains and what the emphasis designs were made for: what
    // a saturation taking another's voice (takeVoiceOf) copies whole, with
    // the designs' coefficients.
    struct Voice
    {
        float inputGain = 0.0f;
        WaveshaperData shaper;
        float outputGain = 0.0f;
        float dryWet = 1.0f;
        double designRate = initialDesignRate;
        float designedFrequency = -1.0f, designedQ = -1.0f, designedAmount = -1.0f;
    };

    PeakFilter preEmphasis;
    PeakFilter postEmphasis;
    Voice voice;

    juce::AudioBuffer<float> dry;
    int preparedChannels = 0;
};
