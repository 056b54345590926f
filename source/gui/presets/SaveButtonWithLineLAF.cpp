/*
 * Adds a line to the inherited veil; the caption still comes from the base class's text drawing.
 */
#include "gui/presets/SaveButtonWithLineLAF.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

SaveButtonWithLineLAF::~SaveButtonWithLineLAF() = default;

void SaveButtonWithLineLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour& backgroundColour,
                                                  bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The veil fills the button, so drawing it after the line would tint the line.
    SaveButtonLAF::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    // Centred on the bottom edge: only its upper half lies inside the button.
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    g.setColour (Palette::grey);
    // With a unit of 10 the line is 2 pixels thick, of which 1 shows.
    g.drawLine (0.0f, h, w, h, 0.2f * EditorContext::scaleOf (button).unit);
}
