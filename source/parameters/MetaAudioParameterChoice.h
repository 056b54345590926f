#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's choice parameter, reported to the host as a meta parameter
// (one whose change may affect other parameters). The main layout uses it for
// the oscillator wave types and builds it like its base.
class MetaAudioParameterChoice : public juce::AudioParameterChoice
{
public:
    using juce::AudioParameterChoice::AudioParameterChoice;
    ~MetaAudioParameterChoice() override = default;

    bool isMetaParameter() const override { return true; }
};
