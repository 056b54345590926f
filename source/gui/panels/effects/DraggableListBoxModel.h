#pragma once

#include "gui/panels/effects/DraggableListBox.h"
#include "gui/panels/effects/DraggableListBoxItemData.h"

// The model of a list whose rows are components: as many rows as the data
// has items, and nothing painted behind them.
class DraggableListBoxModel : public juce::ListBoxModel
{
public:
    DraggableListBoxModel (DraggableListBox& listBox, DraggableListBoxItemData& data);
    ~DraggableListBoxModel() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;

    DraggableListBox& ownerListBox;
    DraggableListBoxItemData& itemData;

private:
    JUCE_DECLARE_NON_COPYABLE (DraggableListBoxModel)
};
