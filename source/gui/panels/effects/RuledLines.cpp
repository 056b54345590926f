/*
 * Strokes evenly spaced horizontal lines across a rectangle.
 */
#include "gui/panels/effects/RuledLines.h"

#include "gui/toolkit/Palette.h"

#include <cmath>

void paintRuledLines (juce::Graphics& g, juce::Rectangle<int> area, float unit)
{
    // A zero unit would never advance y, so the loop below would not end.
    if (! (std::isfinite (unit) && unit > 0.0f))
        return;

    g.setColour (Palette::gridGrey.withAlpha ((juce::uint8) 0x33));
    const auto left = (float) area.getX(), right = (float) area.getRight(), bottom = (float) area.getBottom();

    for (auto y = (float) area.getY() + unit; y < bottom; y += unit)
        g.drawLine (left, y, right, y, 0.25f * unit);
}
