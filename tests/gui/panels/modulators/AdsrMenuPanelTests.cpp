/*
 * Checks the curve menu as a grid of four columns and five rows: which number a press reports, how
 * the current curve is framed and how the hovered cell is shaded. The bench waits while the menu
 * renders its 13 preview images, and tests then send mouse events straight to the menu and read
 * the reported numbers or a snapshot. Cells without a curve report and shade like the others.
 */
#include "gui/GuiTestSupport.h"
#include "gui/panels/modulators/AdsrMenuPanel.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/Palette.h"

#include <vector>

namespace
{
struct MenuBench
{
    MenuBench()
    {
        frame.editorScale.unit = 5.0f;
        // Gives cells of 200 × 100, on which the coordinates in the tests rely.
        menu.setBounds (0, 0, 800, 500);
        frame.hold (menu);
        runMessagesUntil ([this] { return snapshots.size() == 13; });
    }

    void press (int x, int y)
    {
        const juce::Point<float> p ((float) x, (float) y);
        menu.mouseDown (knobtest::mouseEvent (menu, p, knobtest::leftButton, p));
    }

    guitest::TestEditorFrame frame;
    std::vector<int> chosen;
    std::vector<juce::Image> snapshots;
    // Declared last because it writes into `chosen` and `snapshots`: both exist before the menu is
    // built and outlive it.
    AdsrMenuPanel menu { [this] (int k) { chosen.push_back (k); }, &snapshots };
};
}

TEST (AdsrMenuPanel, CellsReportTheirNumbersTheEmptyOnesToo)
{
    MenuBench bench;

    struct Case
    {
        int column, row, reported;
    };
    // The reported number is row × 4 + column + 1, so column 3 in row 4 gives 16 + 3 + 1 = 20.
    const Case cases[] { { 0, 0, 1 }, { 3, 0, 4 }, { 0, 3, 13 }, { 1, 3, 14 }, { 3, 4, 20 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reported);
        bench.chosen.clear();
        bench.press (c.column * 200 + 100, c.row * 100 + 50);
        EXPECT_EQ (bench.chosen, std::vector<int> { c.reported });
    }
}

TEST (AdsrMenuPanel, RendersThePreviewsOnceAndFramesTheCurrentCurve)
{
    MenuBench bench;
    EXPECT_FALSE (bench.menu.previews[0].isVisible());

    // Shape 1 comes first, so that the following 0 has to remove a frame that was really drawn.
    for (int current : { 1, 0 })
    {
        SCOPED_TRACE (current);
        bench.menu.currentShape = current;
        bench.menu.refreshSelection();
        ASSERT_TRUE (runMessagesUntil ([&] { return bench.snapshots.size() == 13; }));

        const auto image = guitest::snapshot (bench.menu);
        // The frame of the top-left cell runs along its left edge, one pixel in.
        EXPECT_EQ (guitest::pixelNear (image, 1, 60, Palette::sand, 40), current == 1);
        EXPECT_FALSE (guitest::pixelNear (image, 201, 60, Palette::sand, 40));
    }
}

TEST (AdsrMenuPanel, HoverShadesTheCellUnderTheMouseEmptyCellsIncluded)
{
    MenuBench bench;
    // On plain white the shade can be measured: 0xcc is 204, or 80 % of 255.
    bench.menu.background = juce::Image (juce::Image::RGB, 10, 10, true);
    bench.menu.background.clear (bench.menu.background.getBounds(), juce::Colours::white);
    const juce::Point<float> p (700.0f, 450.0f);
    bench.menu.mouseMove (knobtest::mouseEvent (bench.menu, p, {}, p));
    // The hovered index counts from 0, so column 3 in row 4 is 19 here, while a press there
    // reports 20.
    EXPECT_EQ (bench.menu.cells.hoveredItem, 19);

    const auto image = guitest::snapshot (bench.menu);
    EXPECT_TRUE (guitest::pixelNear (image, 700, 450, juce::Colour (0xffcccccc), 4));
    EXPECT_TRUE (guitest::pixelNear (image, 500, 450, juce::Colours::white, 4));
}
