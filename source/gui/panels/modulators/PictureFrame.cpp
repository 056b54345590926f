/*
 * Draws the ruled lines and corner marks in the caller's coordinates, with every stroke a quarter
 * of a unit thick.
 */
#include "gui/panels/modulators/PictureFrame.h"

#include "gui/toolkit/Palette.h"

void PictureFrame::paintRuledLines (juce::Graphics& g, juce::Rectangle<float> area, float unit)
{
    // Stops a NaN as well as zero or less; with a step of 0 the loop below would never end.
    if (! (unit > 0.0f))
        return;

    g.setColour (Palette::gridGrey.withAlpha ((juce::uint8) 0x33));

    for (auto y = area.getY() + unit; y < area.getBottom(); y += unit)
        g.drawLine (area.getX(), y, area.getRight(), y, 0.25f * unit);
}

void PictureFrame::paintCornerMarks (juce::Graphics& g, juce::Rectangle<float> area, float u)
{
    // With u = 4, t is 1 and l is 0.5: the top left strokes run from 4.5 to 0.5 outside the area,
    // and the extra half thickness squares off the corner where they meet.
    const auto t = 0.25f * u, l = t / 2.0f;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (Palette::gridGrey);

    // top left, top right, bottom left, bottom right
    g.drawLine (x - u - l, y - u, x - l, y - u, t);
    g.drawLine (x - u, y - u - l, x - u, y - l, t);
    g.drawLine (x + w + l, y - u, x + w + u + l, y - u, t);
    g.drawLine (x + w + u, y - u - l, x + w + u, y - l, t);
    g.drawLine (x - u - l, y + h + u, x - l, y + h + u, t);
    g.drawLine (x - u, y + h + l, x - u, y + h + u + l, t);
    g.drawLine (x + w + l, y + h + u, x + w + u + l, y + h + u, t);
    g.drawLine (x + w + u, y + h + l, x + w + u, y + h + u + l, t);
}
