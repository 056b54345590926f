/*
 * Sets up a knob for plain numbers and then listens to it, so that a notified value change also
 * moves the knob's base value and repaints it.
 */
#include "gui/panels/matrix/IndependentTavrinSliderAttachment.h"

#include "gui/toolkit/SliderRange.h"

IndependentTavrinSliderAttachment::IndependentTavrinSliderAttachment (TavrinSlider& knob,
                                                                      juce::NormalisableRange<double> givenRange,
                                                                      juce::UndoManager*)
    : range (makeSliderRange (givenRange)),
      slider (knob)
{
    // Text that does not start with a number reads as 0.
    slider.valueFromTextFunction = [] (const juce::String& text) { return text.getDoubleValue(); };
    slider.textFromValueFunction = [] (double value) { return juce::String (value, 2); };
    slider.setDoubleClickReturnValue (true, 0.0);
    // Replaces any callback the knob carried before.
    slider.onValueChange = [] {};
    slider.addListener (this);
    slider.setNormalisableRange (range);
}

IndependentTavrinSliderAttachment::~IndependentTavrinSliderAttachment()
{
    slider.removeListener (this);
}

void IndependentTavrinSliderAttachment::sliderValueChanged (juce::Slider*)
{
    // Linear over -1..1 whatever the knob's range: the amount's own scale.
    const auto value = (float) slider.getValue();
    // The second argument maps -1..1 onto 0..1: -1 gives 0, -0.5 gives 0.25 and 0 gives 0.5.
    slider.setBaseValue (value, (1.0f + value) * 0.5f);
    slider.repaint();
}

void IndependentTavrinSliderAttachment::sliderDragStarted (juce::Slider*) {}
void IndependentTavrinSliderAttachment::sliderDragEnded (juce::Slider*) {}
