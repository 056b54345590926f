#pragma once

// The effect filter of an effect slot: one stereo pair of the voice filter
// models (FilterBank) run over the whole mix after a fixed gain of 1.7 and
// blended with the unfiltered signal. Effect owns one; the processor pushes the
// FXFILTER parameters once per block through EffectChain::updateFilter and
// Effect::processFilter runs it on the audio thread.

#include "synth/FilterBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

class EffectFilterModule
{
public:
    // Plain parameter values: FXFILTERTYPE (0..10 as an integer), FXFILTERFREQ,
    // FXFILTERRES, FXFILTERMIX and FXFILTEROVERDRIVE.
    struct Settings
    {
        int type = 1;
        float frequency = 20000.0f;
        float resonance = 1.0f;
        float mix = 1.0f;
        float overdrive = 0.0f;
    };

    // Clears the filters at the rate; the cutoff jumps to its target. Not for the audio thread.
    void prepare (double sampleRate, int maximumBlockSize);

    // Once per block. The cutoff follows the frequency by one smoother step per
    // block (floor (rate × 0.0001) steps for a jump); non-finite values keep
    // the previous ones.
    void setParameters (const Settings& settings) noexcept;

    // Gains the block by 1.7 and runs it through the bank, sample by sample,
    // channel 0 through the left filter and every other through the right one.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Empties the filters' state.
    void reset() noexcept;

    // Takes the other filter's settings and its cutoff where it stands, not
    // what its filters hold (reset first).
    void takeVoiceOf (const EffectFilterModule& other) noexcept;

    // The cutoff stands at the frequency at once instead of stepping there
    // block by block: a filter that starts (prepared, given a state,
    // switched on) sounds at its settings from its first block.
    void takeSettingsAtOnce() noexcept;

    static constexpr float inputGainFactor = 1.7f;

private:
    // The bank takes the current settings with the cutoff where it stands.
    void setBankParameters() noexcept;

    static constexpr float cutoffModulation = 0.0f;    // the effect filter has no envelope

    FilterBank bank;
    juce::SmoothedValue<float> cutoff;
    Settings applied;
    double preparedRate = 0.0;
    int preparedBlockSize = 0;
};
