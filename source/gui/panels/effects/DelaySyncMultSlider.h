#pragma once

#include "gui/toolkit/TavrinSlider.h"

// The knob of a synced delay time: its value is an index of the note
// divisions and it reads as one ("1/64" … "1"), or as nothing outside them,
// in its drag bubble and in its right-click popup alike (the parameter's own
// text is the index).
class DelaySyncMultSlider : public TavrinSlider
{
public:
    DelaySyncMultSlider (DragAndDropManager& manager, SliderCommunicationInterface& communication,
                         juce::String parameterId);
    ~DelaySyncMultSlider() override;

    juce::String getTextFromValue (double value) override;
    // The index of a division's name; the first for text that names none.
    double getValueFromText (const juce::String& text) override;
};
