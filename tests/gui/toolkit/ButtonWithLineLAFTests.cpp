/*
 * Draws a text button through the look into images and reads pixels back, to pin down which parts
 * take the outline colour and which button states show. Each test fixes the GUI scale first, then
 * builds a tab and takes one or more snapshots of it. Most checks compare single pixels or count
 * matching ones in a region; the state test compares whole images. Only the hover test puts the
 * tab in a desktop window, since it needs the mouse over it.
 */
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/ButtonWithLineLAF.h"
#include "gui/toolkit/Palette.h"

#include <gtest/gtest.h>

namespace
{
// A 100 × 30 page tab: its box spans x 15 … 85, its line runs from (100, 15)
// to (85, 15); frame and line are one unit wide, centred on those edges.
struct Tab
{
    explicit Tab (const juce::String& text, juce::Colour colour = Palette::cyan) : button (text)
    {
        button.setLookAndFeel (&look);
        button.setColour (juce::ComboBox::outlineColourId, colour);
        button.setSize (100, 30);
    }

    // Lets go of the look while both members are alive; look is also declared first, so it
    // outlives the button.
    ~Tab() { button.setLookAndFeel (nullptr); }

    ButtonWithLineLAF look;
    juce::TextButton button;
};

// Even the faintest antialiased pixel counts, so a count of 0 means the region is wholly
// untouched.
bool isDrawn (juce::Colour c) { return c.getAlpha() > 0; }

// The frame's left edge covers x 14.5 to 15.5, so the first clear column is 16; the last is 83 and
// the clear rows are 1 to 28.
const juce::Rectangle<int> insideBox { 16, 1, 68, 28 };
const juce::Rectangle<int> besideLine { 86, 1, 14, 12 };
} // namespace

TEST (ButtonWithLineLAF, ATabIsABoxStrungOnALineInItsOutlineColour)
{
    guitest::ScopedGuiScale scale (1000);
    Tab tab ("");
    const auto image = guitest::snapshot (tab.button);

    // Frame and line straddle pixel edges, so each edge shows in two half-covered pixels.
    const auto half = Palette::cyan.withAlpha ((juce::uint8) 128);
    // The top and bottom edges lie on the image border, where the outer half is cut off, so they
    // show in one row each: 0 and 29.
    for (auto [x, y] : { std::pair { 14, 12 }, { 15, 12 }, { 84, 20 }, { 85, 20 }, { 50, 0 }, { 50, 29 },
                         { 90, 14 }, { 99, 15 } })
        EXPECT_TRUE (guitest::pixelNear (image, x, y, half, 12));

    EXPECT_EQ (image.getPixelAt (13, 12).getAlpha(), 0) << "nothing left of the box";
    EXPECT_EQ (image.getPixelAt (5, 15).getAlpha(), 0) << "the line runs right of the box only";
    EXPECT_EQ (guitest::countPixels (image, insideBox, isDrawn), 0) << "an empty text draws frame and line only";
    EXPECT_EQ (guitest::countPixels (image, besideLine, isDrawn), 0);
}

TEST (ButtonWithLineLAF, TheTextTakesTheOutlineColourWhichTheOwnerChanges)
{
    guitest::ScopedGuiScale scale (1000);
    Tab tab ("OSC MACRO");
    // Alpha is set to full before the colours are compared, so a partly covered glyph edge still
    // matches; pixels of alpha 100 or less are too faint to judge.
    const auto isCyan = [] (juce::Colour c) { return guitest::coloursNear (c.withAlpha ((juce::uint8) 255), Palette::cyan, 24) && c.getAlpha() > 100; };
    const auto isGrey = [] (juce::Colour c) { return guitest::coloursNear (c.withAlpha ((juce::uint8) 255), Palette::grey, 24) && c.getAlpha() > 100; };

    auto image = guitest::snapshot (tab.button);
    EXPECT_GT (guitest::countPixels (image, insideBox, isCyan), 20);

    tab.button.setColour (juce::ComboBox::outlineColourId, Palette::grey);
    image = guitest::snapshot (tab.button);
    EXPECT_GT (guitest::countPixels (image, insideBox, isGrey), 20);
    // Counted over the whole image: frame, line and text must all have left the old colour.
    EXPECT_EQ (guitest::countPixels (image, isCyan), 0);
}

TEST (ButtonWithLineLAF, PressingDisablingOrTogglingATabLeavesItsLook)
{
    guitest::ScopedGuiScale scale (1000);
    Tab tab ("MOD MATRIX");
    const auto plain = guitest::snapshot (tab.button);

    const auto same = [&plain] (const juce::Image& other) { return guitest::countDifferentPixels (plain, other) == 0; };

    tab.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (same (guitest::snapshot (tab.button)));
    // Each state is undone before the next is set, so a difference would point to one state alone.
    tab.button.setToggleState (false, juce::dontSendNotification);
    tab.button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (same (guitest::snapshot (tab.button)));
    tab.button.setState (juce::Button::buttonNormal);
    tab.button.setEnabled (false);
    EXPECT_TRUE (same (guitest::snapshot (tab.button)));
}

TEST (ButtonWithLineLAFOnDesktop, TheMouseOverATabVeilsItsBoxOnly)
{
    GUITEST_REQUIRE_DISPLAY();
    guitest::ScopedGuiScale scale (1000);
    Tab tab ("");
    guitest::ScopedDesktopWindow window (tab.button, { 300, 300 });

    EXPECT_EQ (guitest::snapshot (tab.button).getPixelAt (50, 10).getAlpha(), 0);

    guitest::moveMouseTo (tab.button, { 50, 10 });
    // Without a registered hover the veil checks below would mean nothing, so the test stops here.
    ASSERT_TRUE (tab.button.isMouseOver (false));
    const auto image = guitest::snapshot (tab.button);

    // 0x17 is 23 of 255, a white of about 9 percent.
    const auto veil = juce::Colours::white.withAlpha ((juce::uint8) 0x17);
    EXPECT_TRUE (guitest::pixelNear (image, 50, 10, veil, 3));
    EXPECT_TRUE (guitest::pixelNear (image, 20, 25, veil, 3));
    EXPECT_EQ (guitest::countPixels (image, besideLine, isDrawn), 0) << "the veil stays inside the box";
    EXPECT_EQ (image.getPixelAt (5, 10).getAlpha(), 0);

    guitest::moveMouseTo (tab.button, { 500, 500 });
}
