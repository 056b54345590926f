/*
 * Paints in a fixed order: grey frame lines, translucent white corner squares over the points
 * where they meet, then one coloured line per tab.
 */
#include "gui/editor/SectionFrame.h"

#include "gui/toolkit/Palette.h"

void paintSectionFrame (juce::Graphics& g, juce::Rectangle<int> squares, int squareSize, int topEdgeStart,
                        std::span<const juce::Line<float>> tabLines, std::span<const juce::Colour> tabColours, float unit)
{
    // Integer halving gives the offset of a square's middle pixel: with squareSize 5 it is 2, so a
    // square at x = 10 covers 10 to 14 and its line runs at 12.
    const auto half = squareSize / 2;
    const auto left = squares.getX() + half, right = squares.getRight() + half;
    const auto top = squares.getY() + half, bottom = squares.getBottom() + half;

    // Whole pixels, so the lines stay sharp.
    g.setColour (Palette::outlineGrey);
    g.drawHorizontalLine (top, (float) topEdgeStart, (float) right + 1.0f);
    g.drawVerticalLine (right, (float) top, (float) bottom + 1.0f);
    g.drawHorizontalLine (bottom, (float) left, (float) right + 1.0f);
    g.drawVerticalLine (left, (float) top, (float) bottom + 1.0f);

    g.setColour (Palette::white.withAlpha ((juce::uint8) 0x99));
    for (const auto corner : { squares.getTopLeft(), squares.getTopRight(), squares.getBottomRight(), squares.getBottomLeft() })
        g.fillRect (corner.x, corner.y, squareSize, squareSize);

    const auto frameLeft = (float) squares.getX() + 0.5f * unit;
    // Stops at the shorter of the two spans, so a tab without a colour, or a colour without a tab,
    // draws nothing.
    for (size_t i = 0; i < tabLines.size() && i < tabColours.size(); ++i)
    {
        g.setColour (tabColours[i]);
        g.drawHorizontalLine ((int) tabLines[i].getEndY(), tabLines[i].getStartX(), frameLeft);
    }
}
