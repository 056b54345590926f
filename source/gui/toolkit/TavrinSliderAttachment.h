#pragma once

#include "gui/toolkit/ConectableParameterAttachment.h"
#include "gui/toolkit/TavrinSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

class TavrinSliderWithMatrix;

// Binds a knob to one modulatable parameter for as long as the editor lives.
// Towards the parameter it behaves like the framework's slider attachment:
// the parameter's text conversion, range and default (double-click), every
// user change written with the host notified, gestures around drags. Towards
// the knob it never sets the slider itself: at each tick of the knob's editor
// clock it reads what the parameter's value stored (base, live modulated
// value, modulated state) and hands it to the knob's value operations. So
// automation from any thread reaches the knob within a tick without that
// thread ever calling editor code, and no parameter change comes back as a
// knob change.
//
// Built and destroyed on the message thread, after the knob and before it.
class TavrinSliderAttachment : private juce::Slider::Listener
{
public:
    TavrinSliderAttachment (AudioParameterConnectableValue& parameter, TavrinSlider& knob,
                            juce::UndoManager* undoManager = nullptr);
    ~TavrinSliderAttachment() override;

    // Gives the knob a mapping between value and position of its own (a skew
    // the parameter does not have, so that the knob's centre shows a chosen
    // value): the knob drags, draws its arc and places host values on it;
    // the parameter keeps its own for the host. Message thread.
    void setKnobRange (juce::NormalisableRange<double> knobRange);

    TavrinSlider& slider;
    ConectableParameterAttachment attachment;
    bool ignoreCallbacks = false;
    // The knob's mapping: the parameter's unless setKnobRange gave another.
    juce::NormalisableRange<double> range;
    juce::String attachedParameterID { "NONE" };

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    // Where value sits on the knob's sweep, 0 … 1.
    float proportionOf (float value) const;
    // Hand the parameter's current base and live modulated value to the knob.
    void copyBaseIntoKnob();
    void copyDisplayIntoKnob();

    AudioParameterConnectableValue& parameter;
    TavrinSliderWithMatrix* const matrixKnob;

    JUCE_DECLARE_NON_COPYABLE (TavrinSliderAttachment)
};

// The attachment of the modulatable parameter parameterId to knob. Throws
// std::bad_cast when the state holds no such parameter or one of another class.
std::unique_ptr<TavrinSliderAttachment> createSliderAttachment (juce::AudioProcessorValueTreeState& state,
                                                                const juce::String& parameterId, TavrinSlider& knob);

// A panel's standard knob: rotary drag without text box, the value bubble
// while dragging, the knob added to parent, its attachment (replacing the one
// held before) and its caption's look. The caption's text and both bounds are
// the panel's.
void setupRotaryKnob (TavrinSlider& knob, juce::Label& caption, juce::AudioProcessorValueTreeState& state,
                      const juce::String& parameterId, std::unique_ptr<TavrinSliderAttachment>& attachment,
                      juce::Component& parent);
