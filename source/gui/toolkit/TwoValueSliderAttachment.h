#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// Binds a two-value slider to two parameters of a parameter state: the lower
// thumb to minParameterId, the upper to maxParameterId (the effects' band
// limits, in hertz). Parameter changes from any thread move the thumbs on the
// message thread; a user's change writes each parameter whose value it
// changed, with both parameters in a gesture for the length of a drag. A
// right-button drag writes nothing. Built after the slider and destroyed
// before it, on the message thread.
class TwoValueSliderAttachment
{
public:
    TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& minParameterId,
                              const juce::String& maxParameterId, juce::Slider& slider);
    ~TwoValueSliderAttachment();

    class Pimpl;

private:
    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (TwoValueSliderAttachment)
};
