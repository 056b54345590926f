/*
 * Answers the list box from the item data: the row count is read anew on every call, and painting
 * does nothing.
 */
#include "gui/panels/effects/DraggableListBoxModel.h"

DraggableListBoxModel::DraggableListBoxModel (DraggableListBox& listBox, DraggableListBoxItemData& data)
    : ownerListBox (listBox), itemData (data)
{
}

DraggableListBoxModel::~DraggableListBoxModel() = default;

int DraggableListBoxModel::getNumRows()
{
    return itemData.getNumItems();
}

void DraggableListBoxModel::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
