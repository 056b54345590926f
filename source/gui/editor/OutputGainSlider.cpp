#include "gui/editor/OutputGainSlider.h"

OutputGainSlider::~OutputGainSlider() = default;

void OutputGainSlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The middle first, as a fallback the framework's handling overrides with
    // the default whenever the slider can take a double-click (enabled, the
    // default within range); the asynchronous notice of the middle is then
    // cancelled by the synchronous one of the default.
    setValue (0.5, juce::sendNotificationAsync);
    juce::Slider::mouseDoubleClick (event);
}
