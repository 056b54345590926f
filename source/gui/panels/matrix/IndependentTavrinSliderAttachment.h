#pragma once

#include "gui/toolkit/TavrinSlider.h"

// Binds a knob to a plain numeric range instead of a parameter: value text
// with two decimals, double-click (or alt-click) back to 0, and the knob's
// drawn value kept in step with its slider value. It writes no parameter and
// sends no gesture; the owner hears of changes through its own listener on
// the knob. Built after the knob and destroyed before it, on the message thread.
class IndependentTavrinSliderAttachment : private juce::Slider::Listener
{
public:
    IndependentTavrinSliderAttachment (TavrinSlider& knob, juce::NormalisableRange<double> range,
                                       juce::UndoManager* unused = nullptr);
    ~IndependentTavrinSliderAttachment() override;

    juce::NormalisableRange<double> range;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    TavrinSlider& slider;

    JUCE_DECLARE_NON_COPYABLE (IndependentTavrinSliderAttachment)
};
