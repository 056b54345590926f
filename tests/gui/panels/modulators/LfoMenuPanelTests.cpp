/*
 * Calls the LFO shape menu's mouse handlers directly and checks which shape a press reports, which
 * cell is framed and which is shaded. The cell pictures are made while messages run, so the bench
 * waits for all 20 before a test goes on. Cell indices count from 0, reported shapes from 1.
 */
#include "gui/GuiTestSupport.h"
#include "gui/panels/modulators/LfoMenuPanel.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/Palette.h"

#include <vector>

namespace
{
struct LfoMenuBench
{
    // The default size does not divide evenly: four columns of 250 and five rows of 100 leave a
    // strip 3 pixels wide at the right and 2 high at the bottom.
    explicit LfoMenuBench (int w = 1003, int h = 502)
    {
        frame.editorScale.unit = 5.0f;
        menu.setBounds (0, 0, w, h);
        frame.hold (menu);
        runMessagesUntil ([this] { return menu.itemSnapshots.size() == 20; });
    }

    std::vector<int> pressAt (int x, int y)
    {
        chosen.clear();
        const juce::Point<float> p ((float) x, (float) y);
        menu.mouseDown (knobtest::mouseEvent (menu, p, knobtest::leftButton, p));
        return chosen;
    }

    guitest::TestEditorFrame frame;
    std::vector<int> chosen;
    // Declared last, so the menu is destroyed before the list its callback writes to and the frame
    // that holds it.
    LfoMenuPanel menu { [this] (int k) { chosen.push_back (k); } };
};
}

TEST (LfoMenuPanel, CellsReportTheirShapeAndTheEdgeStripNothing)
{
    LfoMenuBench bench;
    EXPECT_EQ (bench.menu.cells.itemBounds[0], juce::Rectangle<int> (0, 0, 250, 100));

    struct Case
    {
        int x, y;
        std::vector<int> reported;
    };
    // (875, 450) is column 3, row 4, so 4 × 4 + 3 + 1 = 20. The last two points lie past the
    // cells, which end at x 1000 and y 500.
    const Case cases[] { { 10, 10, { 1 } }, { 875, 450, { 20 } }, { 760, 50, { 4 } }, { 1001, 50, {} }, { 50, 501, {} } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (bench.pressAt (c.x, c.y), c.reported);
    }
}

TEST (LfoMenuPanel, FramesTheCurrentShapeAfterRendering)
{
    LfoMenuBench bench (800, 500);

    // 0 and 21 have no cell among the 20, so neither may frame one.
    for (int current : { 4, 0, 21 })
    {
        SCOPED_TRACE (current);
        bench.menu.currentShape = current;
        bench.menu.refreshSelection();
        ASSERT_TRUE (runMessagesUntil ([&] { return bench.menu.itemSnapshots.size() == 20 && ! bench.menu.drawings[0].isVisible(); }));

        const auto image = guitest::snapshot (bench.menu);
        // "Square" is the fourth cell of the first row.
        EXPECT_EQ (guitest::pixelNear (image, 601, 50, Palette::sand, 40), current == 4);
        EXPECT_FALSE (guitest::pixelNear (image, 1, 50, Palette::sand, 40));
    }
}

TEST (LfoMenuPanel, HoverShadeStaysOnTheLastCell)
{
    LfoMenuBench bench (800, 500);
    const juce::Point<float> p (300.0f, 150.0f);
    bench.menu.mouseMove (knobtest::mouseEvent (bench.menu, p, {}, p));
    // Cells are 200 × 100 here, so (300, 150) is column 1, row 1: index 4 + 1 = 5.
    EXPECT_EQ (bench.menu.cells.hoveredItem, 5);

    // Leaving is not handled: the shade stays.
    bench.menu.mouseExit (knobtest::mouseEvent (bench.menu, { -5.0f, -5.0f }, {}, p));
    EXPECT_EQ (bench.menu.cells.hoveredItem, 5);

    const juce::Point<float> edge (799.0f, 150.0f);
    bench.menu.mouseMove (knobtest::mouseEvent (bench.menu, edge, {}, edge));
    EXPECT_EQ (bench.menu.cells.hoveredItem, 7);
}
