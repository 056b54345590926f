/*
 * Translates between the knob's eleven whole positions and the multiplier labels. The overrides
 * and the text functions all end in textOf and valueOf, so both routes give the same answer.
 */
#include "gui/panels/modulators/SyncMultSlider.h"

#include "parameters/VocabularyTables.h"

SyncMultSlider::SyncMultSlider (DragAndDropManager& manager, SliderCommunicationInterface& sliderCommunication,
                                juce::String parameterID, bool unusedFlag)
    : TavrinSlider (manager, sliderCommunication, std::move (parameterID), unusedFlag)
{
    setRange (0.0, 10.0, 1.0);
    valueFromTextFunction = [] (const juce::String& text) { return valueOf (text); };
    textFromValueFunction = [] (double value) { return textOf (value); };
    valuesAreNames = true;
}

SyncMultSlider::~SyncMultSlider() = default;

juce::String SyncMultSlider::getTextFromValue (double value)
{
    return textOf (value);
}

double SyncMultSlider::getValueFromText (const juce::String& text)
{
    // The attachment replaces the text functions with the parameter's, which
    // know no labels.
    return valueOf (text);
}

juce::String SyncMultSlider::textOf (double value)
{
    const auto last = syncMultiplierNames.size() - 1;
    // Adding a half before the cast rounds to the nearest index: 2.6 becomes 3.1, then 3. The
    // inner clamp works on the double because casting one too large for an int is undefined; NaN
    // and infinities give index 0.
    const auto index = std::isfinite (value) ? juce::jlimit (0, last, (int) juce::jlimit (-1.0, (double) last + 1.0, value + 0.5)) : 0;
    return syncMultiplierNames[index];
}

double SyncMultSlider::valueOf (const juce::String& text)
{
    return (double) juce::jmax (0, syncMultiplierNames.indexOf (text));
}
