/*
 * Keeps a slider and a parameter in step, with the slider working in the parameter's real units.
 * The constructor copies the range and text conversion to the slider before the first value
 * arrives. After that setValue moves the slider, and sliderValueChanged sends the user's moves
 * back.
 */
#include "gui/toolkit/PolledSliderAttachment.h"

PolledSliderAttachment::PolledSliderAttachment (juce::AudioProcessorValueTreeState& stateToUse,
                                                const juce::String& id, juce::Slider& sliderToUse)
    : MultiValueAttachedControlBase (stateToUse, { id }, sliderToUse),
      parameterId (id),
      slider (sliderToUse)
{
    if (auto* parameter = state.getParameter (parameterId))
    {
        const auto range = state.getParameterRange (parameterId);
        // Set before the initial update, because a slider limits each value to the range it has at
        // that moment.
        slider.setNormalisableRange ({ (double) range.start, (double) range.end, (double) range.interval,
                                       (double) range.skew, range.symmetricSkew });
        // The parameter parses text to a normalised 0 to 1 value, which the range then converts to
        // slider units.
        slider.valueFromTextFunction = [parameter, range] (const juce::String& text)
        {
            return (double) range.convertFrom0to1 (parameter->getValueForText (text));
        };
        slider.textFromValueFunction = [parameter, range] (double value)
        {
            return parameter->getText (range.convertTo0to1 ((float) value), 0);
        };
        // The default is stored normalised: on a linear 0 to 10 range, 0.5 becomes 5.
        slider.setDoubleClickReturnValue (true, range.convertFrom0to1 (parameter->getDefaultValue()));
    }

    sendInitialUpdate();
    slider.addListener (this);
}

PolledSliderAttachment::~PolledSliderAttachment()
{
    slider.removeListener (this);
    removeListeners();
}

void PolledSliderAttachment::setValue (const juce::String&, float value)
{
    // Holds until setValue returns, so the synchronous callback into sliderValueChanged writes
    // nothing back.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (value, juce::sendNotificationSync);
}

void PolledSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        setNewDenormalisedValue (parameterId, (float) slider.getValue());
}

void PolledSliderAttachment::sliderDragStarted (juce::Slider*)
{
    if (auto* parameter = state.getParameter (parameterId))
        parameter->beginChangeGesture();
}

void PolledSliderAttachment::sliderDragEnded (juce::Slider*)
{
    if (auto* parameter = state.getParameter (parameterId))
        parameter->endChangeGesture();
}
