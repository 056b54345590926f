/*
 * Checks the global sizes derived from the editor width and the choice of display that gives the
 * dpi. The sizes are shared globals, so a test sets them through a scope that restores them on
 * leaving. The display choice is tested on a hand-made list, apart from the last test, which asks
 * the real platform.
 */
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/GuiScale.h"

#include <gtest/gtest.h>

TEST (GuiScale, EveryGlobalReadsZeroBeforeTheFirstLayout)
{
    // Holds only while no earlier code in the process has left a layout behind, which is why the
    // scopes must restore the globals.
    EXPECT_EQ (globalSize, 0.0f);
    EXPECT_EQ (globalSizeTimes7, 0.0f);
    EXPECT_EQ (globalSizeTimes2, 0.0f);
    EXPECT_EQ (displayDpi, 0);
}

TEST (GuiScale, TheUnitFollowsTheEditorWidth)
{
    struct Case { int width; float unit, unit7, fontSize; };
    // The unit is 0.0055 of the width: 1000 gives 5.5, seven units are 38.5 and the font size, two
    // units, is 11.
    const Case cases[] { { 1000, 5.5f, 38.5f, 11.0f },
                         { 600, 3.3f, 23.1f, 6.6f },      // the floats nearest these
                         { 1173, 6.4515f, 45.1605f, 12.903f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        guitest::ScopedGuiScale scale (c.width);
        EXPECT_EQ (globalSize, c.unit);
        EXPECT_EQ (globalSizeTimes7, c.unit7);
        EXPECT_EQ (globalSizeTimes2, c.fontSize);
    }

    EXPECT_EQ (globalSize, 0.0f) << "the scope puts the globals back";
}

namespace
{
// Total and user area are the same here, so a menu bar is modelled just by starting the area
// lower, at y 25.
juce::Displays::Display makeDisplay (bool isMain, juce::Rectangle<int> userArea, double dpi)
{
    juce::Displays::Display display {};
    display.isMain = isMain;
    display.totalArea = userArea;
    display.userArea = userArea;
    display.scale = 1.0;
    display.dpi = dpi;
    return display;
}
}

TEST (GuiScale, TheDisplayHoldingTheEditorsCornerGivesTheDpiTruncated)
{
    // The main display has a menu bar above its user area; a second display to
    // its right is overlapped by a third, later in the list.
    juce::Array<juce::Displays::Display> displays {
        makeDisplay (true, { 0, 25, 1000, 775 }, 96.7),
        makeDisplay (false, { 1000, 0, 800, 600 }, 108.9),
        makeDisplay (false, { 1000, 0, 400, 400 }, 200.0),
    };
    // Points into the array's own storage, so the array must not grow while main is in use.
    const auto* main = &displays.getReference (0);

    struct Case { juce::Point<int> corner; int dpi; const char* what; };
    const Case cases[] { { { 50, 50 }, 96, "inside the main display" },
                         { { 1100, 100 }, 108, "on both later displays: the earlier wins" },
                         { { 1500, 500 }, 108, "on the second display only" },
                         { { 1000, 0 }, 108, "on the second display's top-left edge" },
                         { { 999, 100 }, 96, "just left of the second display" },
                         { { 500, 10 }, 96, "behind the menu bar: in no user area, the main display" },
                         { { 5000, 5000 }, 96, "off every display" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Truncation shows in the numbers: 96.7 gives 96 and 108.9 gives 108, where rounding would
        // give 97 and 109.
        EXPECT_EQ (dpiOfDisplayAt (c.corner, displays, main), c.dpi);
    }

    EXPECT_EQ (dpiOfDisplayAt ({ 10, 10 }, {}, nullptr), 72) << "no display known at all";
}

TEST (GuiScale, AnEditorOnThisPlatformsDisplaysIsSetAt72Dpi)
{
    juce::Component editor;
    editor.setBounds (200, 150, 600, 350);

    EXPECT_EQ (displayDpiForEditor (editor), 72);
}
