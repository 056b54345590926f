#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The data behind a list whose rows the user drags into a new order: what
// each row shows and how a row's item moves. Message thread.
class DraggableListBoxItemData
{
public:
    virtual ~DraggableListBoxItemData() = default;

    virtual int getNumItems() = 0;
    // Draws the row's text into area in colour.
    virtual void paintContents (int row, juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour) = 0;
    // Moves item from to stand just before item to (callers never pass equal indices).
    virtual void moveBefore (int from, int to) = 0;
    // Moves item from to stand just after item to.
    virtual void moveAfter (int from, int to) = 0;
    virtual void deleteItem (int index) = 0;
};
