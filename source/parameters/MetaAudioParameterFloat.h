#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The framework's float parameter, reported to the host as a meta parameter
// (one whose change may affect other parameters). The main layout uses it for
// the oscillator, envelope and LFO on/off switches and builds it like its base.
class MetaAudioParameterFloat : public juce::AudioParameterFloat
{
public:
    using juce::AudioParameterFloat::AudioParameterFloat;
    ~MetaAudioParameterFloat() override = default;

    bool isMetaParameter() const override { return true; }
};
