#pragma once

#include "gui/toolkit/TavrinParamListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>

// The editor's on/off switch: a disc, drawn in onColour while its parameter is
// non-zero and in offColour while it is 0. A click writes 1 to a parameter
// that is off and 0 to one that is on (no gesture: a click is not a drag);
// every change of the parameter, from a click, automation or a preset, comes
// back through setState.
//
// setState and with it onStateChange run on the thread that changed the
// parameter (the host's for automation): state is atomic and the repaint is
// posted to the message thread through a safe pointer, so a button that has
// gone by then is left alone.
class QuorToggleButton : public juce::DrawableButton
{
public:
    // The label is the button's name and is not drawn; the style has no effect.
    QuorToggleButton (const juce::String& label, juce::AudioProcessorValueTreeState& parameterState,
                      juce::String parameterId,
                      juce::DrawableButton::ButtonStyle style = juce::DrawableButton::ImageFitted);
    ~QuorToggleButton() override;

    // Stores the state, tells onStateChange and posts a repaint; every call
    // does all three, also when the state is unchanged.
    void setState (bool newState);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::atomic<bool> state { true };

    // Hides the framework button's own onStateChange (hover and press), which
    // this button has no use for: owners hear of the parameter's state here.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    std::function<void (bool)> onStateChange;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    juce::Colour onColour { 0 };
    juce::Colour offColour { 0 };

private:
    std::shared_ptr<TavrinParamListener> listener;
    juce::AudioProcessorValueTreeState& parameters;
    const juce::String parameterID;
    const juce::Component::SafePointer<QuorToggleButton> safeThis;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorToggleButton)
};
