#pragma once

#include "presets/PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

// The preset table's model: paints the rows of the preset browser's records
// (name, type, rating, date), keeps its own highlighted row (the framework's
// selection is never shown), reports clicked rows and sorts the records by the
// column the header reports, in either direction. The records belong to the
// browser; the model only points at them. Message thread only.
class MyTableListBoxModel : public juce::TableListBoxModel
{
public:
    explicit MyTableListBoxModel (std::vector<PresetData>& rows);
    ~MyTableListBoxModel() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent&) override;

    // The header's choice of column and direction: sorts by them.
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;

    // Remembers the column and direction and sorts by them: 1 name, 2 type
    // (both natural order, case ignored), 3 rating, 4 date; any other column
    // (0: none) leaves the order alone. The highlight stays on its preset.
    void sortPresets (int columnId, bool forwards);

    std::function<void (int)> onRowClicked;
    std::vector<PresetData>* presets;
    int selectedRow = -1;
    int sortColumnId = 1;
    bool sortForwards = true;
};
