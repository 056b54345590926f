/*
 * Paints a button in two passes, the hover veil and then the caption over it, without using the
 * passed background colour or the down state.
 */
#include "gui/presets/SaveButtonLAF.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

SaveButtonLAF::~SaveButtonLAF() = default;

void SaveButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour&,
                                          bool shouldDrawButtonAsHighlighted, bool)
{
    if (shouldDrawButtonAsHighlighted)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
}

void SaveButtonLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The height comes from the editor's scale at each paint, so the text follows a resize.
    g.setFont (juce::Font (EditorContext::scaleOf (button).unitTimes2));
    g.setColour (Palette::cyan);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}
