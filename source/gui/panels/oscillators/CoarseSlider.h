#pragma once

#include "gui/toolkit/TavrinSliderWithMatrix.h"

// The knob of coarse pitch: a vertical drag moves it in whole steps, three
// pixels a step, each event taken on its own from the previous one, so a slow
// drag never creeps in fractions. Everything else is the modulatable knob's.
// Message thread.
class CoarseSlider : public TavrinSliderWithMatrix
{
public:
    CoarseSlider (DragAndDropManager& manager, juce::String name, ModMatrixInterface& matrix,
                  SliderCommunicationInterface& communicationToUse, bool unusedFlag);
    ~CoarseSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    // The vertical screen position of the last press or drag event.
    int lastDragPosition = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoarseSlider)
};
