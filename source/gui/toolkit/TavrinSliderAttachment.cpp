/*
 * Ties one knob to one parameter in both directions. Towards the knob, its poll runs the callbacks
 * set here, which copy the base and display values in along with their proportions of the range.
 * Towards the parameter, the slider's listener calls pass on values that differ from the base and
 * bracket each drag in a gesture. The syncKnobFromBase flag holds base copies back after a user's
 * change until a newer base is reported. The knob must outlive the attachment, whose destructor
 * unhooks itself from it.
 */
#include "gui/toolkit/TavrinSliderAttachment.h"

#include "gui/toolkit/SliderRange.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"
#include "parameters/EditorChange.h"

#include <typeinfo>

TavrinSliderAttachment::TavrinSliderAttachment (AudioParameterConnectableValue& parameterToUse, TavrinSlider& knob,
                                                juce::UndoManager* undoManager)
    : slider (knob),
      attachment (parameterToUse,
                  [this] (float)
                  {
                      // Slider notifications that arrive synchronously while this runs are
                      // ignored, so the parameter's own change does not return to it as an edit.
                      const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
                      if (parameter.syncKnobFromBase)
                          copyBaseIntoKnob();
                  },
                  undoManager),
      range (0.0, 1.0),
      parameter (parameterToUse),
      matrixKnob (dynamic_cast<TavrinSliderWithMatrix*> (&knob))
{
    attachedParameterID = knob.getName();

    // This function and the next capture the parameter, not the attachment, and the destructor
    // leaves them on the knob. The parameter must live as long as they can be called.
    slider.valueFromTextFunction = [&parameterToUse] (const juce::String& text)
    {
        return (double) parameterToUse.convertFrom0to1 (parameterToUse.getValueForText (text));
    };
    slider.textFromValueFunction = [&parameterToUse] (double value)
    {
        return parameterToUse.getText (parameterToUse.convertTo0to1 ((float) value), 0);
    };
    // The default is normalised, while the slider expects the parameter's units.
    slider.setDoubleClickReturnValue (true, parameterToUse.convertFrom0to1 (parameterToUse.getDefaultValue()));

    parameter.syncKnobFromBase = true;

    // A copy stays here because proportionOf must map exactly as the slider does.
    range = makeSliderRange (parameter.getNormalisableRange());
    slider.setNormalisableRange (range);

    // The user's own changes: the knob shows them until the parameter
    // reports a newer base.
    slider.onValueChange = [this]
    {
        parameter.syncKnobFromBase = false;
        const auto value = (float) slider.getValue();
        slider.setBaseValue (value, proportionOf (value));
    };

    // These three run at the knob's ticks, when the value's counts moved.
    attachment.onBaseValueChanged = [this]
    {
        parameter.syncKnobFromBase = true;
        copyBaseIntoKnob();
    };
    attachment.onDisplayValueChanged = [this] { copyDisplayIntoKnob(); };
    attachment.onModulatedChanged = [this] (bool modulated)
    {
        slider.setIsModulated (modulated);
        if (parameter.syncKnobFromBase)
            copyBaseIntoKnob();

        // The matrix's own answer counts: a connection under construction is
        // not in it yet, and the knob's registration corrects that once it is.
        if (matrixKnob != nullptr)
            slider.setIsModulated (matrixKnob->matrixInterface.isDestinationModulated (matrixKnob->parameterId));
    };
    attachment.attachToValue();
    slider.onPoll = [this] { attachment.poll(); };

    // Callbacks run by the initial update may copy the base only while this is set.
    parameter.syncKnobFromBase = true;
    attachment.sendInitialUpdate();

    slider.repaint();
    // Registered last, so synchronous slider changes during the setup above do not reach the
    // parameter.
    slider.addListener (this);
}

TavrinSliderAttachment::~TavrinSliderAttachment()
{
    slider.removeListener (this);
    // Both functions capture this attachment, and the knob would otherwise call into it after its
    // end.
    slider.onValueChange = nullptr;
    slider.onPoll = nullptr;
}

void TavrinSliderAttachment::setKnobRange (juce::NormalisableRange<double> knobRange)
{
    range = std::move (knobRange);
    slider.setNormalisableRange (range);

    // What the knob shows was placed on the old mapping.
    copyBaseIntoKnob();
    copyDisplayIntoKnob();
}

float TavrinSliderAttachment::proportionOf (float value) const
{
    // Snapping comes first, so the picture shows a legal value. On a linear range of 0 to 10 in
    // steps of 1, 3.4 becomes 3 and gives 0.3, and 12 gives 1.
    return (float) range.convertTo0to1 (range.snapToLegalValue ((double) value));
}

void TavrinSliderAttachment::copyBaseIntoKnob()
{
    const float base = parameter.getConnectableValue()->baseValue;
    slider.setBaseValue (base, proportionOf (base));
}

void TavrinSliderAttachment::copyDisplayIntoKnob()
{
    const float display = parameter.getConnectableValue()->displayValue;
    slider.setModulatedValue (display, proportionOf (display));
}

void TavrinSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (ignoreCallbacks)
    {
        ignoreCallbacks = false;
        return;
    }

    // The knob shows the base, which may be one the host does not know (a
    // coarse tuning the pitch macro set): a value is new when the base differs.
    const auto normalised = parameter.convertTo0to1 ((float) slider.getValue());
    // Both sides go through the same conversion, so equal values compare equal despite rounding.
    if (normalised == parameter.convertTo0to1 (parameter.getConnectableValue()->baseValue))
        return;

    EditorChange::setFromEditor (parameter, normalised);
}

void TavrinSliderAttachment::sliderDragStarted (juce::Slider*)
{
    // Each drag opens its own transaction, so undo does not merge it with earlier edits.
    if (attachment.undoManager != nullptr)
        attachment.undoManager->beginNewTransaction();

    // Every begin needs the matching end in sliderDragEnded; the host takes what lies between as
    // one gesture.
    parameter.beginChangeGesture();
}

void TavrinSliderAttachment::sliderDragEnded (juce::Slider*)
{
    parameter.endChangeGesture();
}

//==============================================================================
std::unique_ptr<TavrinSliderAttachment> createSliderAttachment (juce::AudioProcessorValueTreeState& state,
                                                                const juce::String& parameterId, TavrinSlider& knob)
{
    auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (state.getParameter (parameterId));
    // An unknown ID and a parameter of another type both give null here, so either one throws.
    if (parameter == nullptr)
        throw std::bad_cast();

    auto result = std::make_unique<TavrinSliderAttachment> (*parameter, knob, nullptr);
    // Replaces the knob's name, which the constructor took as the ID.
    result->attachedParameterID = parameterId;
    return result;
}

void setupRotaryKnob (TavrinSlider& knob, juce::Label& caption, juce::AudioProcessorValueTreeState& state,
                      const juce::String& parameterId, std::unique_ptr<TavrinSliderAttachment>& attachment,
                      juce::Component& parent)
{
    // The knob's paint draws only in this style.
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 50, 20);
    knob.setPopupDisplayEnabled (true, false, &parent, 100);
    parent.addAndMakeVisible (knob);

    // The old attachment has to go before the new one is built. Plain assignment would destroy it
    // afterwards, and its destructor would clear the onValueChange and onPoll the new one had just
    // set.
    attachment.reset();
    attachment = createSliderAttachment (state, parameterId, knob);

    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setFont (juce::Font (15.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centred);
    parent.addAndMakeVisible (caption);
}
