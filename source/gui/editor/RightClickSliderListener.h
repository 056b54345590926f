#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModMatrixInterface;

// Listens to the amount slider of one row of the right-click popup and sets
// the amount of that row's connection (and of its per-voice copies) through
// the matrix interface, on every change, also while the slider is dragged.
// The row is named by its id and its destination's ID, both copied when the
// row was built: a row that has gone meanwhile changes nothing, nor does a
// row of another destination that took its id (a state restore renumbers the
// rows). Message thread.
class RightClickSliderListener : public juce::Slider::Listener
{
public:
    RightClickSliderListener (int parentId, juce::String destinationId, ModMatrixInterface* matrixInterface);

    void sliderValueChanged (juce::Slider*) override;

    int parentId;
    juce::String destinationId;
    ModMatrixInterface* matrixInterface;
};
