#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <span>

// The frame a tabbed section draws round its open page: one-pixel lines
// through the middle of four corner squares (white, alpha 0x99) whose top-left
// corners are those of squares, the top edge starting at topEdgeStart so the
// title sits in a gap, and each tab joined to the frame's left edge by a line
// in the tab's own colour, from the tab's right edge (the start of its line)
// at the height of the line's end. unit is the editor's size unit.
void paintSectionFrame (juce::Graphics& g, juce::Rectangle<int> squares, int squareSize, int topEdgeStart,
                        std::span<const juce::Line<float>> tabLines, std::span<const juce::Colour> tabColours, float unit);
