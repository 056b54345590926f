#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

// The four-by-five cells of a picture menu (the envelope curve and LFO shape
// overlays), the cell under the mouse and the menus' answer to Escape. Cells
// are whole-pixel divisions of the menu, so the strip a division leaves at the
// right and bottom edges belongs to no cell. Message thread.
class ShapeMenuCells
{
public:
    static constexpr int columns = 4;
    static constexpr int rows = 5;

    // Rebuilds the twenty cells, row by row, for a menu of this size.
    void layOut (int width, int height);

    // The index of the cell holding the point, or −1.
    int cellAt (juce::Point<int> position) const;

    // Moves the hover shade to the cell under the point and repaints the
    // cells it left and entered.
    void hover (juce::Component& menu, juce::Point<int> position);

    // Draws the hover shade, if a cell holds it.
    void paintHover (juce::Graphics&) const;

    // Draws the menu's background: the editor's picture behind it, or black.
    static void paintBackground (juce::Graphics&, const juce::Image& background, juce::Rectangle<int> area);

    // Draws picture into cell k, scaled to fit and centred; skips an empty one.
    void paintPicture (juce::Graphics&, const juce::Image& picture, int k) const;

    // A menu's answer to a key press: Escape asks its owner, through dismiss,
    // to close it without a choice (as it closes every popup menu) and is
    // used up; any other key goes on to the menu's parents.
    static bool dismissOnEscape (const juce::KeyPress&, const std::function<void()>& dismiss);

    std::vector<juce::Rectangle<int>> itemBounds;
    int hoveredItem = -1;
};
