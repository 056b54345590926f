/*
 * Hands the ID of a source dropped on the knob to the owner's callback, then marks the knob as
 * modulated.
 */
#include "gui/panels/matrix/MatrixAmpSlider.h"

MatrixAmpSlider::MatrixAmpSlider (DragAndDropManager& manager, SliderCommunicationInterface& communicationToUse,
                                  juce::String name, bool flag, std::function<void (juce::String)> sourceCallback)
    : TavrinSlider (manager, communicationToUse, name, flag),
      onSourceDropped (std::move (sourceCallback))
{
    onItemDropped = [this] (juce::String sourceId, juce::String)
    {
        // Calling an empty std::function would throw.
        if (onSourceDropped)
            onSourceDropped (sourceId);
        setIsModulated (true);
    };
}

MatrixAmpSlider::~MatrixAmpSlider() = default;
