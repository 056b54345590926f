#pragma once

#include "gui/toolkit/TavrinSlider.h"

// The LFO's synced rate: a knob that steps through the tempo multipliers
// "16" … "1/64" and reads and takes their labels, in its drag bubble and in
// its right-click popup alike (the parameter's own text is the index). Message
// thread.
class SyncMultSlider : public TavrinSlider
{
public:
    SyncMultSlider (DragAndDropManager& manager, SliderCommunicationInterface& communication, juce::String parameterID,
                    bool unusedFlag);
    ~SyncMultSlider() override;

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

    // The label of a multiplier index, the nearest end for one out of range.
    static juce::String textOf (double value);
    // The index of a label; 0 ("16") for text that names none.
    static double valueOf (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncMultSlider)
};
