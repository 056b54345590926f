// The left column: the tabbed pages above the filter and effects panels.
#include "SectionTestSupport.h"
#include "gui/editor/LeftSection.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/PresetViewTestSupport.h"

#include <cmath>

using namespace sectiontest;

namespace
{
// Checks the left column through a table that pairs each tab with its panel and title. The tests
// set the section's bounds first, because the expected rectangles and the painted image depend on
// that size, then click tabs and read back which panel shows, the title and the colours. The
// table's index ties everything together: it also selects the entry in the top section's
// tabColours and tabLines, so a page's position means the same thing in each test.
class LeftSectionTest : public SectionFixture<LeftSection>
{
protected:
    LeftTopSection& top() { return section->leftTopSection; }

    // Holds plain pointers into the section under test, so a row is usable only while that section
    // lives.
    struct Page
    {
        juce::TextButton* tab;
        juce::Component* panel;
        const char* title;
    };

    // The row order is part of the checks: it must match tabColours and tabLines, and the tests
    // pick pages by number, such as 3 for the mod matrix.
    std::vector<Page> pages()
    {
        auto& t = top();
        return { { &t.oscMacroTab, &t.oscMacroSection, "OSCILLATOR MACROS" },
                 { &t.oscillatorsTab, &t.oscPanel, "OSCILLATORS" },
                 { &t.voiceControlTab, &t.synthControls, "V. CONTROL" },
                 { &t.modMatrixTab, &t.modMatrixPanel, "MOD MATRIX" },
                 { &t.settingsTab, &t.settingsPanel, "SETTINGS" } };
    }

    // Exactly this page shows, under its title, with its tab cyan.
    void expectOpen (size_t open)
    {
        // Every page is checked, not just the open one, so a panel left visible or a tab left cyan
        // after a switch fails too. The argument must be a valid row, as it also indexes the
        // expected title.
        const auto all = pages();
        for (size_t i = 0; i < all.size(); ++i)
        {
            SCOPED_TRACE (all[i].title);
            EXPECT_EQ (all[i].panel->isVisible(), i == open);
            const auto colour = i == open ? Palette::cyan : Palette::grey;
            EXPECT_EQ (all[i].tab->findColour (juce::ComboBox::outlineColourId), colour);
            // The colour is held in two places, on the button and in this array, and both have to
            // follow the switch.
            EXPECT_EQ (top().tabColours[i], colour);
        }
        EXPECT_EQ (top().titleLabel.getText(), all[open].title);
    }
};
} // namespace

TEST_F (LeftSectionTest, LaysOutTheWorkedExampleOfA1173PixelEditor)
{
    section->setBounds (25, 25, 687, 650);
    EXPECT_EQ (top().getBounds(), juce::Rectangle<int> (0, 0, 687, 406));
    EXPECT_EQ (section->filterPanel.getBounds(), juce::Rectangle<int> (0, 406, 343, 244));
    EXPECT_EQ (section->fxPanel.getBounds(), juce::Rectangle<int> (349, 406, 343, 244));
    EXPECT_EQ (section->fxPanel.frameRight, 336);
    EXPECT_EQ (top().frameRightX, 678) << "the upper frame ends where the effects panel's does";

    EXPECT_EQ (top().frameBounds, juce::Rectangle<int> (120, 0, 567, 393));
    // Each page fills the frame less 10 pixels a side: 567 - 20 = 547 wide and 393 - 20 = 373
    // high.
    for (const auto& page : pages())
        EXPECT_EQ (page.panel->getBounds(), juce::Rectangle<int> (130, 10, 547, 373)) << page.title;

    // Five tabs in (0, 12, 120, 181), about 23.3 high and 12.9 apart.
    const auto all = pages();
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE (all[i].title);
        const auto bounds = all[i].tab->getBounds();
        EXPECT_EQ (bounds.getX(), 0);
        EXPECT_EQ (bounds.getWidth(), 120);
        // One tab and one gap make about 36.2 pixels, so the last tab (i = 4) is expected near 12
        // + 144.8 = 156.8.
        EXPECT_NEAR (bounds.getY(), 12.0 + (double) i * (23.3 + 12.903), 1.5);
        EXPECT_NEAR (bounds.getHeight(), 23.3, 2.0) << "the grid keeps whole pixels";
    }

    // The title sits in the top edge's gap, centred on it.
    EXPECT_EQ (top().titleLabel.getX(), 138);
    EXPECT_EQ (top().titleCentreY, 9);
    EXPECT_EQ (top().titleRight, top().titleLabel.getRight());

    // An odd size splits 269 to 161 as the right column does.
    section->setBounds (0, 0, 1000, 430);
    // Five eighths of 430 is 268.75, so 269 fits rounding to the nearest pixel, where truncation
    // would give 268.
    EXPECT_EQ (top().getBounds(), juce::Rectangle<int> (0, 0, 1000, 269));
    EXPECT_EQ (section->filterPanel.getBounds(), juce::Rectangle<int> (0, 269, 500, 161));
    // Setting x to 0 leaves the panel's horizontal position out of this comparison.
    EXPECT_EQ (section->fxPanel.getBounds().withX (0), juce::Rectangle<int> (0, 269, 500, 161));
}

TEST_F (LeftSectionTest, OpensOnTheMacrosAndEachTabShowsExactlyItsPageUnderItsTitle)
{
    section->setBounds (0, 0, 687, 650);
    expectOpen (0);

    const auto all = pages();
    int rebuilds = 0;
    // Page 3 comes up three times, the last time while already open, which separates a rebuild per
    // click from a rebuild per page change.
    for (const auto order : { 3, 1, 4, 2, 0, 3, 3 })
    {
        const auto index = (size_t) order;
        SCOPED_TRACE (all[index].title);
        const auto rebuildsBefore = top().modMatrixPanel.rebuildCount;
        presetviewtest::click (*all[index].tab);
        expectOpen (index);

        // The title is measured again: the frame's top edge starts after the new text.
        const auto width = top().titleLabel.getFont().getStringWidthFloat (all[index].title);
        EXPECT_EQ (top().titleLabel.getWidth(), (int) std::ceil (width));
        EXPECT_EQ (top().titleRight, top().titleLabel.getRight());

        // The matrix page is rebuilt on every click, also when it shows already.
        if (&top().modMatrixPanel == all[index].panel)
            EXPECT_EQ (top().modMatrixPanel.rebuildCount, rebuildsBefore + 1);
        else
            EXPECT_EQ (top().modMatrixPanel.rebuildCount, rebuildsBefore);
        rebuilds = top().modMatrixPanel.rebuildCount;
    }
    // The counter's absolute value is compared, so this also requires that no rebuild happened
    // before the first click.
    EXPECT_EQ (rebuilds, 3);
}

TEST_F (LeftSectionTest, TheOpenTabsLineToTheFrameIsCyanAndTheOthersGrey)
{
    guitest::ScopedEditorLook look;
    section->setBounds (0, 0, 687, 650);
    presetviewtest::click (top().voiceControlTab);
    const auto image = guitest::snapshot (top());

    for (size_t i = 0; i < top().tabLines.size(); ++i)
    {
        const auto& line = top().tabLines[i];
        // Two pixels in from the line's start, the sample falls on the line itself rather than on
        // its end. Index 2 is the voice control row of pages().
        const auto x = (int) line.getStartX() + 2;
        const auto y = (int) line.getEndY();
        EXPECT_TRUE (guitest::pixelNear (image, x, y, i == 2 ? Palette::cyan : Palette::grey, 40)) << i;
    }
    // A corner square of the frame.
    EXPECT_TRUE (guitest::pixelNear (image, 127, 7, juce::Colour (0x99ffffff), 20));
}
