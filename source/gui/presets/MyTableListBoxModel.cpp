/*
 * Serves the table straight from the browser's vector: row numbers are indices into it, and
 * sorting reorders the vector itself, so whoever else reads it sees the new order. The highlight
 * is an index too, which is why a sort has to find it again afterwards. Clicks are passed on
 * through a callback, and nothing here repaints the table.
 */
#include "gui/presets/MyTableListBoxModel.h"

#include "gui/toolkit/Palette.h"

#include <algorithm>

namespace
{
// How each column's key compares two records (negative: a before b, ascending).
using Comparison = int (*) (const PresetData&, const PresetData&);

// Keyed by column id, not by position. The ids must match those in cellText and those given to the
// table's header.
const std::pair<int, Comparison> columnComparisons[] {
    { 1, [] (const PresetData& a, const PresetData& b) { return a.name.compareNatural (b.name, false); } },
    { 2, [] (const PresetData& a, const PresetData& b) { return a.type.compareNatural (b.type, false); } },
    { 3, [] (const PresetData& a, const PresetData& b) { return a.rating < b.rating ? -1 : (a.rating > b.rating ? 1 : 0); } },
    { 4, [] (const PresetData& a, const PresetData& b) { return a.date.compareNatural (b.date, false); } },
};

juce::String cellText (const PresetData& record, int columnId)
{
    switch (columnId)
    {
        case 1: return record.name;
        case 2: return record.type;
        case 3: return juce::String (record.rating);
        case 4: return record.date;
        default: return {};
    }
}
} // namespace

MyTableListBoxModel::MyTableListBoxModel (std::vector<PresetData>& rows)
    : presets (&rows)
{
}

MyTableListBoxModel::~MyTableListBoxModel() = default;

int MyTableListBoxModel::getNumRows()
{
    return (int) presets->size();
}

void MyTableListBoxModel::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool)
{
    // The framework's own selected flag is ignored; selectedRow alone decides the highlight.
    g.fillAll (rowNumber == selectedRow ? Palette::cyan : juce::Colours::transparentBlack);
}

void MyTableListBoxModel::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    if (! juce::isPositiveAndBelow (rowNumber, (int) presets->size()))
        return;

    // 14 on a row of 22: the framework's own proportion, kept as the rows scale.
    g.setColour (juce::Colours::white);
    g.setFont (14.0f * (float) height / 22.0f);
    g.drawText (cellText ((*presets)[(size_t) rowNumber], columnId), 2, 0, width - 4, height,
                juce::Justification::centredLeft, true);
}

void MyTableListBoxModel::cellClicked (int rowNumber, int, const juce::MouseEvent&)
{
    // The highlight is not moved here: whoever sets the callback also sets selectedRow.
    if (onRowClicked)
        onRowClicked (rowNumber);
}

void MyTableListBoxModel::sortOrderChanged (int newSortColumnId, bool isForwards)
{
    sortPresets (newSortColumnId, isForwards);
}

void MyTableListBoxModel::sortPresets (int columnId, bool forwards)
{
    // Stored before the lookup, so even a column without a comparison is remembered.
    sortColumnId = columnId;
    sortForwards = forwards;

    const auto entry = std::find_if (std::begin (columnComparisons), std::end (columnComparisons),
                                     [columnId] (const auto& e) { return e.first == columnId; });
    if (entry == std::end (columnComparisons))
        return;

    // A stable sort: it needs no strict order from the natural comparison,
    // and equal keys simply keep their order.
    // The highlight follows its preset to wherever the sort puts it.
    const auto highlighted = juce::isPositiveAndBelow (selectedRow, (int) presets->size())
                                 ? (*presets)[(size_t) selectedRow].name : juce::String();

    const auto compare = entry->second;
    const auto direction = forwards ? 1 : -1;
    // Multiplying by the direction reverses the order without reversing ties. Ratings 3 and 5
    // compare as -1, so 3 comes first; backwards that becomes 1 and 5 comes first. Equal keys give
    // 0, which is not below 0 either way, so they keep their places.
    std::stable_sort (presets->begin(), presets->end(),
                      [compare, direction] (const PresetData& a, const PresetData& b) { return compare (a, b) * direction < 0; });

    // With no row highlighted the name is empty and selectedRow stays as it was.
    if (highlighted.isNotEmpty())
    {
        const auto row = std::find_if (presets->begin(), presets->end(),
                                       [&highlighted] (const PresetData& r) { return r.name == highlighted; });
        selectedRow = row != presets->end() ? (int) std::distance (presets->begin(), row) : -1;
    }
}
