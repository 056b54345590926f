#pragma once

#include "gui/toolkit/MultiValueAttachedControlBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Binds a plain slider to one parameter of a parameter state, as the
// framework's slider attachment does (range, text conversion, the default on
// double-click, gestures around drags, host notified of every user change),
// except that a change made on another thread is only stored there and moves
// the slider at the next tick of its editor's clock: automation on the audio
// thread never posts a message. Built after the slider and destroyed before
// it, on the message thread.
class PolledSliderAttachment : private MultiValueAttachedControlBase,
                               private juce::Slider::Listener
{
public:
    PolledSliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                            juce::Slider& slider);
    ~PolledSliderAttachment() override;

private:
    void setValue (const juce::String& parameterID, float value) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    const juce::String parameterId;
    juce::Slider& slider;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (PolledSliderAttachment)
};
