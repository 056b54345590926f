// The preset table: sorting by each column, its own highlight, the cells'
// texts and the row clicks it reports.

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/MyListBox.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Checks a preset table's model and the list box around it on records built in memory. The model
// works on the caller's own vector, so a test reads a sort's result out of the vector it passed
// in. Painting is checked by rendering single rows and cells into small images and comparing
// pixels. Clicks are made by calling cellClicked directly, after which both the model's
// selectedRow and the table's callback are read.
PresetData record (const juce::String& name, const juce::String& type, int rating, const juce::String& date)
{
    PresetData data;
    data.name = name;
    data.type = type;
    data.rating = rating;
    data.date = date;
    return data;
}

juce::StringArray namesOf (const std::vector<PresetData>& rows)
{
    juce::StringArray names;
    for (const auto& row : rows)
        names.add (row.name);
    return names;
}
} // namespace

TEST (MyTableListBoxModel, SortsByTheReportedColumnInEitherDirection)
{
    // Names, types, ratings and dates each order the rows differently.
    const std::vector<PresetData> library {
        record ("Pad 10", "keys", 5, "2024-01-15"),
        record ("pad 2", "Bass", 0, "2023-11-02"),
        record ("Bass", "lead 3", 3, "2024-02-01"),
    };

    struct Case { int column; bool forwards; juce::StringArray order; };
    // Each order lists the names from top to bottom. By name "pad 2" comes before "Pad 10" because
    // the digits count as a number: a plain comparison would put "10" before "2".
    const Case cases[] {
        { 1, true, { "Bass", "pad 2", "Pad 10" } },
        { 1, false, { "Pad 10", "pad 2", "Bass" } },
        { 2, true, { "pad 2", "Pad 10", "Bass" } },       // Bass, keys, lead 3
        { 3, true, { "pad 2", "Bass", "Pad 10" } },       // 0, 3, 5
        { 3, false, { "Pad 10", "Bass", "pad 2" } },      // 5, 3, 0
        { 4, true, { "pad 2", "Pad 10", "Bass" } },       // the 2023 date first
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.column) + (c.forwards ? " ascending" : " descending"));
        // Sorting through the model reorders this vector, so each case starts from a fresh copy of
        // the unsorted library.
        auto rows = library;
        MyTableListBoxModel model (rows);
        model.sortOrderChanged (c.column, c.forwards);
        EXPECT_EQ (namesOf (rows), c.order);
        EXPECT_EQ (model.sortColumnId, c.column);
        EXPECT_EQ (model.sortForwards, c.forwards);
    }

    // No sorted column: the rows stay, and so they do at the next sort by it.
    auto rows = library;
    // The library happens to stand in descending name order, so a sort that took column 0 for an
    // ascending sort by name would show as a changed order.
    MyTableListBoxModel model (rows);
    model.sortOrderChanged (0, true);
    EXPECT_EQ (model.sortColumnId, 0);
    EXPECT_EQ (namesOf (rows), namesOf (library));
    model.sortPresets (model.sortColumnId, model.sortForwards);
    EXPECT_EQ (namesOf (rows), namesOf (library));
}

TEST (MyTableListBoxModel, OnlyTheModelsOwnRowIsHighlightedAndCellsShowTheirRecordsTexts)
{
    guitest::ScopedEditorLook look;
    std::vector<PresetData> rows { record ("Low", "Bass", -1, "2024-03-09"), record ("High", "Lead", 4, "2024-03-10") };
    MyTableListBoxModel model (rows);
    EXPECT_EQ (model.getNumRows(), 2);
    EXPECT_EQ (model.selectedRow, -1);

    const auto background = [&] (int row, bool frameworkSelected)
    {
        return guitest::render (100, 22, [&] (juce::Graphics& g) { model.paintRowBackground (g, row, 100, 22, frameworkSelected); });
    };
    // Row 1 is selected only in the model and row 0 only by the framework's flag, so both pixels
    // can be right only when the model's own field decides.
    model.selectedRow = 1;
    EXPECT_TRUE (guitest::pixelNear (background (1, false), 50, 11, Palette::cyan, 0));
    EXPECT_TRUE (guitest::pixelNear (background (0, true), 50, 11, juce::Colours::transparentBlack, 0))
        << "the framework's selection is not shown";

    // The rating -1 as text: compared with drawing "-1" and "1" the same way.
    const auto cell = [&] (int row, int column)
    {
        return guitest::render (60, 22, [&] (juce::Graphics& g) { model.paintCell (g, row, column, 60, 22, false); });
    };
    const auto text = [] (const juce::String& s)
    {
        // This repeats how a cell is expected to be drawn, with 2 pixels free on either side (60 -
        // 2 - 2 = 56). No pixel may differ below, so a change to the cells' font, colour or margin
        // has to be made here too.
        return guitest::render (60, 22, [&] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (14.0f);
            g.drawText (s, 2, 0, 56, 22, juce::Justification::centredLeft, true);
        });
    };
    EXPECT_EQ (guitest::countDifferentPixels (cell (0, 3), text ("-1")), 0);
    EXPECT_EQ (guitest::countDifferentPixels (cell (1, 1), text ("High")), 0);
    EXPECT_EQ (guitest::countDifferentPixels (cell (1, 2), text ("Lead")), 0);
    EXPECT_EQ (guitest::countDifferentPixels (cell (0, 4), text ("2024-03-09")), 0);
    EXPECT_EQ (guitest::countPixels (cell (0, 5), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0) << "no such column";
}

TEST (MyListBox, AClickOnAnyCellOfARowHighlightsAndReportsThatRowOnce)
{
    std::vector<PresetData> rows { record ("Low", "Bass", 1, {}), record ("High", "Lead", 4, {}) };
    MyListBox table (rows);
    std::vector<std::pair<juce::String, int>> reported;
    table.onRowSelected = [&] (juce::String name, int row) { reported.push_back ({ name, row }); };
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &table, &table, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);

    // These are the first and last of the four columns.
    for (const int column : { 1, 4 })
    {
        reported.clear();
        table.model->cellClicked (1, column, click);
        EXPECT_EQ (table.model->selectedRow, 1);
        EXPECT_EQ (reported, (std::vector<std::pair<juce::String, int>> { { "High", 1 } }));
    }

    reported.clear();
    // The valid rows are 0 and 1, so these lie just outside either end. The selection left by the
    // loop above must survive both.
    for (const int outside : { -1, 2 })
        table.model->cellClicked (outside, 1, click);
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (table.model->selectedRow, 1);
}
