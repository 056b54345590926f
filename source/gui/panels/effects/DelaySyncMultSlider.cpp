#include "gui/panels/effects/DelaySyncMultSlider.h"

#include "parameters/VocabularyTables.h"

DelaySyncMultSlider::DelaySyncMultSlider (DragAndDropManager& manager, SliderCommunicationInterface& popupInterface,
                                          juce::String parameterId)
    : TavrinSlider (manager, popupInterface, std::move (parameterId), true)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    valuesAreNames = true;
}

DelaySyncMultSlider::~DelaySyncMultSlider() = default;

juce::String DelaySyncMultSlider::getTextFromValue (double value)
{
    // Truncated toward zero, so −0.5 still reads as the first division.
    if (! std::isfinite (value) || value <= -1.0 || value >= (double) syncDivisionNames.size())
        return {};

    return syncDivisionNames[(int) value];
}

double DelaySyncMultSlider::getValueFromText (const juce::String& text)
{
    // The attachment replaces the text functions with the parameter's, which
    // know no names.
    return (double) juce::jmax (0, syncDivisionNames.indexOf (text));
}
