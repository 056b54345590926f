/*
 * Turns vertical mouse movement into whole steps, replacing the slider's own drag handling;
 * mouseDown records the position from which the first drag event measures.
 */
#include "gui/panels/oscillators/CoarseSlider.h"

#include <cmath>
#include <utility>

CoarseSlider::CoarseSlider (DragAndDropManager& manager, juce::String name, ModMatrixInterface& matrix,
                            SliderCommunicationInterface& communicationToUse, bool unusedFlag)
    : TavrinSliderWithMatrix (manager, std::move (name), matrix, communicationToUse, unusedFlag)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

CoarseSlider::~CoarseSlider() = default;

void CoarseSlider::mouseDown (const juce::MouseEvent& event)
{
    lastDragPosition = event.getScreenY();
    grabKeyboardFocus();

    // A right press opens the popup; any other starts the slider's gesture.
    if (! openPopupOnRightPress (event))
        juce::Slider::mouseDown (event);
}

void CoarseSlider::mouseDrag (const juce::MouseEvent& event)
{
    const auto y = event.getScreenY();
    const auto previous = std::exchange (lastDragPosition, y);

    // std::round takes halves away from zero.
    const auto stepped = std::round (getValue() + (double) (previous - y) / 3.0);
    setValue (juce::jlimit (getMinimum(), getMaximum(), stepped), juce::sendNotificationSync);
}
