#pragma once

#include "gui/panels/effects/DraggableListBox.h"
#include "gui/panels/effects/DraggableListBoxItemData.h"

// One row of a draggable list: a drag source (a drag starts right of the
// row's left fifth, where rows keep their switches) and a drop target that
// shows where a dropped row would go, a line at its top or bottom, and moves
// the dragged row's item there. Message thread.
class DraggableListBoxItem : public juce::Component, public juce::DragAndDropTarget
{
public:
    DraggableListBoxItem (DraggableListBox& listBox, DraggableListBoxItemData& data, int row);
    ~DraggableListBoxItem() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override;

    juce::Colour textColour { juce::Colours::white };
    int rowIndex;
    DraggableListBoxItemData& itemData;
    DraggableListBox& ownerListBox;
    juce::MouseCursor previousCursor;
    bool lineBelow = false;
    bool lineAbove = false;

private:
    void showInsertionLine (const SourceDetails&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableListBoxItem)
};
