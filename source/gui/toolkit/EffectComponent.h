#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The base of the effect editors and the output level view. Effect panels are
// no drop targets; each builds its own controls on the main parameter state.
class EffectComponent : public juce::Component
{
public:
    explicit EffectComponent (juce::AudioProcessorValueTreeState& state);
    ~EffectComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    juce::AudioProcessorValueTreeState& parameters;
};
