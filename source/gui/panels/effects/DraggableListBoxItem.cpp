/*
 * Makes a list row both the source and the target of a drag that reorders the list. mouseDrag
 * starts the drag with the row as source component; the row under the pointer then receives the
 * enter, move and exit calls and keeps two flags that paint turns into an insertion line.
 * itemDropped works out the half again from the drop position, passes the move to the shared item
 * data and refreshes the list.
 */
#include "gui/panels/effects/DraggableListBoxItem.h"

DraggableListBoxItem::DraggableListBoxItem (DraggableListBox& listBox, DraggableListBoxItemData& data, int row)
    : rowIndex (row), itemData (data), ownerListBox (listBox)
{
}

DraggableListBoxItem::~DraggableListBoxItem() = default;

void DraggableListBoxItem::mouseEnter (const juce::MouseEvent&)
{
    // Kept so that mouseExit can put back whatever cursor the row had before.
    previousCursor = getMouseCursor();
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void DraggableListBoxItem::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (previousCursor);
}

void DraggableListBoxItem::mouseDrag (const juce::MouseEvent& event)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    // The row listens to its children too: measure the press in its own frame.
    const auto pressX = juce::roundToInt (event.getEventRelativeTo (this).getMouseDownX());
    // A press in the left fifth starts no drag: in a row 200 pixels wide, x = 40 does nothing and
    // 41 drags. Drag events keep coming while the mouse moves, so the active test stops a second
    // start.
    if ((float) pressX > 0.2f * (float) getWidth() && ! container->isDragAndDropActive())
        container->startDragging ("DraggableListBoxItem", this);
}

void DraggableListBoxItem::paint (juce::Graphics& g)
{
    // The contents go first, so the insertion line lies on top of them.
    itemData.paintContents (rowIndex, g, getLocalBounds(), textColour);

    g.setColour (juce::Colours::red);
    if (lineBelow)
        g.fillRect (0, getHeight() - 3, getWidth(), 6);
    else if (lineAbove)
        g.fillRect (0, 0, getWidth(), 6);
}

bool DraggableListBoxItem::isInterestedInDragSource (const SourceDetails&)
{
    // Accepts any source; itemDropped sorts out those that are not rows.
    return true;
}

void DraggableListBoxItem::showInsertionLine (const SourceDetails& details)
{
    const auto y = details.localPosition.y;
    const auto h = getHeight();
    const auto top = getY();

    if (y < h / 2)
    {
        lineAbove = y > top;
        lineBelow = false;
    }
    else
    {
        lineBelow = y < top + h;
        lineAbove = false;
    }

    repaint();
}

void DraggableListBoxItem::itemDragEnter (const SourceDetails& details)
{
    showInsertionLine (details);
}

void DraggableListBoxItem::itemDragMove (const SourceDetails& details)
{
    showInsertionLine (details);
}

void DraggableListBoxItem::itemDragExit (const SourceDetails&)
{
    lineAbove = false;
    lineBelow = false;
}

void DraggableListBoxItem::itemDropped (const SourceDetails& details)
{
    // The cast gives null for a source of another kind or one deleted during the drag; no move is
    // made then, but the list is still refreshed.
    auto* source = dynamic_cast<DraggableListBoxItem*> (details.sourceComponent.get());
    const bool onUpperHalf = details.localPosition.y < getHeight() / 2;

    lineAbove = false;
    lineBelow = false;

    if (source != nullptr && onUpperHalf && source->rowIndex == rowIndex)
    {
        repaint();
        return;
    }

    // A move reorders the effects, and the list may replace its rows, this
    // one included, before the move returns: everything needed after it is
    // taken now, and no member is touched once it has begun.
    auto& list = ownerListBox;
    auto& data = itemData;
    const auto to = rowIndex;

    if (source != nullptr)
    {
        const auto from = source->rowIndex;
        // Row 4 dropped on the upper half of row 1 calls moveBefore (4, 1), on the lower half
        // moveAfter (4, 1). With a height of 41 the halves meet at 20, which counts as lower.
        if (onUpperHalf)
            data.moveBefore (from, to);
        else
            data.moveAfter (from, to);
    }

    list.updateContent();
}

bool DraggableListBoxItem::shouldDrawDragImageWhenOver()
{
    return true;
}
