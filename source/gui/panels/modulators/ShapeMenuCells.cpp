/*
 * Keeps the cell rectangles that hit testing, hover shading and picture drawing share. layOut must
 * run first: until then there are no cells, so cellAt finds none and the painters skip their work.
 */
#include "gui/panels/modulators/ShapeMenuCells.h"

void ShapeMenuCells::layOut (int width, int height)
{
    // Whole-number division: a width of 403 gives cells of 100 and leaves 3 pixels over. Cell k
    // lies in row k / 4, column k % 4.
    const auto cw = width / columns, ch = height / rows;
    itemBounds.clear();

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            itemBounds.emplace_back (c * cw, r * ch, cw, ch);
}

int ShapeMenuCells::cellAt (juce::Point<int> position) const
{
    for (size_t k = 0; k < itemBounds.size(); ++k)
        if (itemBounds[k].contains (position))
            return (int) k;

    return -1;
}

void ShapeMenuCells::hover (juce::Component& menu, juce::Point<int> position)
{
    const auto old = hoveredItem;
    hoveredItem = cellAt (position);

    // Moves within one cell end here, so they cause no repaint.
    if (old == hoveredItem)
        return;

    // Either index may be −1, when the mouse comes from or goes to a place outside the cells.
    for (auto k : { old, hoveredItem })
        if (k >= 0 && k < (int) itemBounds.size())
            menu.repaint (itemBounds[(size_t) k].getIntersection (menu.getLocalBounds()));
}

void ShapeMenuCells::paintHover (juce::Graphics& g) const
{
    if (hoveredItem >= 0 && hoveredItem < (int) itemBounds.size())
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x33));
        g.fillRect (itemBounds[(size_t) hoveredItem]);
    }
}

void ShapeMenuCells::paintBackground (juce::Graphics& g, const juce::Image& background, juce::Rectangle<int> area)
{
    if (background.isValid())
        g.drawImage (background, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (juce::Colours::black);
}

void ShapeMenuCells::paintPicture (juce::Graphics& g, const juce::Image& picture, int k) const
{
    if (! picture.isValid() || k < 0 || k >= (int) itemBounds.size())
        return;

    // Centred placement keeps the picture's proportions, unlike the stretched background.
    g.drawImage (picture, itemBounds[(size_t) k].toFloat(), juce::RectanglePlacement::centred);
}

bool ShapeMenuCells::dismissOnEscape (const juce::KeyPress& key, const std::function<void()>& dismiss)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (dismiss)
        dismiss();

    // Escape counts as used even when no dismiss function is set.
    return true;
}
