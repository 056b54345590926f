#pragma once

#include "gui/toolkit/TavrinSlider.h"

#include <functional>

// The amount knob of a matrix row. The amount lives in the matrix, not in a
// parameter, so the knob is bound to a plain range
// (IndependentTavrinSliderAttachment). A source dropped on it becomes the
// row's second source through onSourceDropped, never a new row, and the knob
// shows itself modulated from then on. Message thread.
class MatrixAmpSlider : public TavrinSlider
{
public:
    MatrixAmpSlider (DragAndDropManager& manager, SliderCommunicationInterface& communication, juce::String name,
                     bool unusedFlag, std::function<void (juce::String)> sourceCallback);
    ~MatrixAmpSlider() override;

    std::function<void (juce::String)> onSourceDropped;
};
