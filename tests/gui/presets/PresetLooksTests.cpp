// The looks of the preset bar, the preset browser and the overlay: menu rows,
// the closed list, the flat text buttons, the stars and the bare scroll bar.

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/PresetListComponentLAF.h"
#include "gui/presets/SaveButtonLAF.h"
#include "gui/presets/SaveButtonWithLineLAF.h"
#include "gui/presets/SavePresetLookAndFeel.h"
#include "gui/presets/StarSliderLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{

// The alpha floor matters as much as the colour, since thin edge pixels of white text on a
// transparent image keep white channels and differ only in alpha.
bool isWhitish (juce::Colour c)
{
    return c.getAlpha() > 0xe0 && c.getRed() > 0xd0 && c.getGreen() > 0xd0 && c.getBlue() > 0xd0;
}

// Alpha may be as low as 0x61, so that partly covered edge pixels of text drawn on nothing still
// count. Neutral grey cannot match, because blue above 0x90 and red below 0x90 exclude each other,
// so a grey underline is not mistaken for text.
bool isCyanishInTheLooks (juce::Colour c)
{
    return c.getAlpha() > 0x60 && c.getBlue() > 0x90 && c.getGreen() > 0x70 && c.getRed() < 0x90;
}

// Brighter than the row's near-black by a margin: some text is there.
bool isLit (juce::Colour c)
{
    // Alpha is ignored, but a fully transparent pixel reads as black with brightness 0 and
    // therefore is not lit. This makes the test usable on opaque menus and on transparent images
    // alike.
    return c.getBrightness() > Palette::nearBlack.getBrightness() + 0.08f;
}

// One 200 × 20 menu row drawn alone: r is (1, 1, 198, 18), its icon column
// min(198, 5 × 18 / 4) = 22 wide, the text from x 23.
juce::Image drawRow (PresetListComponentLAF& look, bool separator, bool active, bool highlighted, bool ticked,
                     const juce::String& text = "Warm Pad")
{
    return guitest::render (200, 20, [&] (juce::Graphics& g)
    {
        // The row has no submenu, no shortcut text, no icon and no text colour of its own, so
        // anything in the icon column can only come from the tick.
        look.drawPopupMenuItem (g, { 0, 0, 200, 20 }, separator, active, highlighted, ticked, false, text, {}, nullptr, nullptr);
    });
}

// The two areas meet without a gap: the icon column covers x 1 to 22 and the text x 23 to 198,
// which is also the last column of r.
const juce::Rectangle<int> iconColumn { 1, 1, 22, 18 }, textArea { 23, 1, 176, 18 };

// The rows of an image holding pixels that match, as (first, last).
std::pair<int, int> rowsWith (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    // With no matching row both values stay -1, so a caller has to check the first one before it
    // uses the pair as a height.
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (guitest::countPixels (image, { 0, y, image.getWidth(), 1 }, matches) > 0)
        {
            first = first < 0 ? y : first;
            last = y;
        }
    return { first, last };
}
} // namespace

TEST (PresetListComponentLAF, MenuRowsAreWhiteOnNearBlackWithACyanHighlightAndFaintInactiveRows)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook editorLook;
    PresetListComponentLAF look;
    // The expected highlight is blended here the way it should appear on screen: 0x99 of 255 is
    // 0.6, so 60 % cyan over the opaque row colour.
    const auto highlight = Palette::nearBlack.overlaidWith (Palette::cyan.withAlpha ((juce::uint8) 0x99));

    struct Case { const char* what; bool active, highlighted; juce::Colour background; bool brightText; };
    // Active and highlighted are crossed in all four combinations to show that they are
    // independent: highlighting alone decides the background, and being active alone decides
    // whether the text is bright.
    const Case cases[] {
        { "plain", true, false, Palette::nearBlack, true },
        { "highlighted", true, true, highlight, true },
        { "inactive", false, false, Palette::nearBlack, false },
        { "highlighted and inactive", false, true, highlight, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto row = drawRow (look, false, c.active, c.highlighted, false);
        EXPECT_TRUE (guitest::pixelNear (row, 0, 0, Palette::nearBlack, 1)) << "the frame of one pixel keeps the row colour";
        // This point lies inside r but far to the right of the short text, so it shows the bare
        // background.
        EXPECT_TRUE (guitest::pixelNear (row, 196, 3, c.background, 2));
        // The margin is measured from the background of the case and not from near-black as in
        // isLit, which would take the highlight fill itself for text.
        const auto brighterThanRow = [&] (juce::Colour p) { return p.getBrightness() > c.background.getBrightness() + 0.08f; };
        EXPECT_EQ (guitest::countPixels (row, iconColumn, brighterThanRow), 0) << "the icon column stays empty without tick or icon";
        EXPECT_GT (guitest::countPixels (row, textArea, brighterThanRow), 20);
        // White at 0.3 adds only about 77 to each channel and keeps 0.7 of the background, which
        // stays well below the 0xd0 that isWhitish asks for, even on the highlight.
        EXPECT_EQ (guitest::countPixels (row, textArea, isWhitish) > 0, c.brightText) << "inactive text is white at 0.3";
    }

    const auto separator = drawRow (look, true, true, false, false);
    // drawRow still passes its default text here, so a count of 0 also shows that a separator
    // ignores the text it is given.
    EXPECT_EQ (guitest::countPixels (separator, [] (juce::Colour p) { return ! guitest::coloursNear (p, Palette::nearBlack, 1); }), 0);

    const auto ticked = drawRow (look, false, true, false, true);
    EXPECT_GT (guitest::countPixels (ticked, iconColumn, isWhitish), 10) << "the current preset carries a white tick";

    EXPECT_FLOAT_EQ (look.fontSize, 11.0f) << "the list font starts at the general font height";
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 11.0f);
    juce::ComboBox box;
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 11.0f);
}

TEST (PresetListComponentLAFOnDesktop, AnEmptyListOpensAMenuWithTheFaintNoChoicesRow)
{
    GUITEST_REQUIRE_DISPLAY();
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook editorLook;
    PresetListComponentLAF look;
    // Declared after the look, so that the box is destroyed first, even when a failed ASSERT
    // leaves the test before the look is taken off at the end.
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (200, 22);
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "(no choices)");

    {
        // The inner scope closes the window before the box gives up its look.
        guitest::ScopedDesktopWindow window (box);
        box.grabKeyboardFocus();
        box.showPopup();
        // The menu is waited for by running messages, not assumed to be there when showPopup
        // returns. Without this the snapshot could find no window.
        ASSERT_TRUE (runMessagesUntil ([] { return guitest::openMenuWindow() != nullptr; }));
        runMessages (50);

        auto* menu = guitest::openMenuWindow();
        ASSERT_NE (menu, nullptr);
        const auto image = guitest::snapshot (*menu);
        // isLit has to be used for this text: 0.3 white is clearly brighter than the row but far
        // too dark for isWhitish, which the next check relies on.
        EXPECT_GT (guitest::countPixels (image, isLit), 10) << "the row's text";
        EXPECT_EQ (guitest::countPixels (image, isWhitish), 0) << "at opacity 0.3";
        EXPECT_GT (guitest::countPixels (image, [] (juce::Colour p) { return guitest::coloursNear (p, Palette::nearBlack, 1); }), 100);
        box.hidePopup();
        runMessages (20);
    }
    box.setLookAndFeel (nullptr);
}

TEST (PresetListComponentLAF, TheClosedListIsAGreyUnderlineAndAWhiteArrowOverWhatLiesBehind)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    PresetListComponentLAF look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.addItem ("Warm Pad", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    // The size is set after the look, since resizing the box is what makes the look place the
    // label.
    box.setSize (200, 30);

    const auto image = guitest::snapshot (box);
    EXPECT_TRUE (guitest::pixelNear (image, 50, 28, Palette::grey, 2)) << "a line one unit thick along y = h - 1";
    EXPECT_TRUE (guitest::pixelNear (image, 50, 24, juce::Colours::transparentBlack, 0));
    EXPECT_TRUE (guitest::pixelNear (image, 2, 3, juce::Colours::transparentBlack, 0)) << "no fill, no frame";
    EXPECT_TRUE (guitest::pixelNear (image, 194, 14, juce::Colours::white, 8)) << "the arrow below the middle of its unit";
    EXPECT_TRUE (guitest::pixelNear (image, 194, 10, juce::Colours::transparentBlack, 0));

    // The text sits in a label one font high, two thirds of a font down.
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    // With a font of 11 the top is 11 × 2 / 3 = 7.33, cut to 7, and the height is 11. The label
    // ends at x 190, which leaves the last 10 pixels to the arrow.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4, 7, 186, 11));
    EXPECT_EQ (label->getJustificationType(), juce::Justification::centredBottom);
    // Both start as true, so the check below passes only if the label really reports false for
    // each.
    bool clicks = true, childClicks = true;
    label->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks) << "clicks on the text reach the box";
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 11.0f);

    {
        // A scale of zero stands for a layout before the editor has a size. The label must
        // collapse to height 0 without negative bounds, while its x and width stay as they were.
        guitest::ScopedGuiScale beforeLayout (0);
        look.fontSize = 0.0f;
        // The box keeps its size, so the layout has to be asked for by hand.
        box.resized();
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (4, 0, 186, 0));
        // A juce::Font does not go below a height of 0.1, so a font size of 0 ends there.
        EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 0.1f);
    }
    box.setLookAndFeel (nullptr);
}

TEST (PresetListComponentLAFOnDesktop, TheListBrightensUnderTheMouse)
{
    GUITEST_REQUIRE_DISPLAY();
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    PresetListComponentLAF look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (200, 30);
    juce::Component holder;
    // The holder is larger than the box, so the mouse can leave the box and still be over the same
    // window.
    holder.setSize (300, 60);
    holder.addAndMakeVisible (box);
    guitest::ScopedDesktopWindow window (holder);

    // 0x1a of 255 is about 0.1. The pixel sampled below is free of text, as the box has no
    // selection, and so shows the veil alone.
    const auto veil = juce::Colours::white.withAlpha ((juce::uint8) 0x1a);
    guitest::moveMouseTo (box, { 100, 10 });
    EXPECT_TRUE (guitest::pixelNear (guitest::snapshot (box), 50, 5, veil, 3));
    guitest::moveMouseTo (holder, { 280, 50 });
    EXPECT_TRUE (guitest::pixelNear (guitest::snapshot (box), 50, 5, juce::Colours::transparentBlack, 0));
    box.setLookAndFeel (nullptr);
}

TEST (PresetListComponentLAF, ThePlaceholderShowsOnlyWhileNothingIsSelected)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook editorLook;
    PresetListComponentLAF look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setTextWhenNothingSelected ("PRESET");
    box.addItem ("Warm Pad", 1);
    box.setSize (200, 30);
    auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    const auto drawPlaceholder = [&]
    {
        // The method is called directly instead of painting the whole box, so the underline and
        // the arrow cannot add pixels to the counts.
        return guitest::render (200, 30, [&] (juce::Graphics& g) { look.drawComboBoxTextWhenNothingSelected (g, box, *label); });
    };

    // Centred on the label's width, one font high, near the top of the box.
    const auto none = drawPlaceholder();
    const auto [top, bottom] = rowsWith (none, isWhitish);
    // This also fails when nothing was drawn, because rowsWith then gives -1.
    EXPECT_GE (top, 4);
    EXPECT_LE (bottom, 17);
    // The label runs from x 4 to 190, so its centre is x 97. Centred text falls between 60 and
    // 140, and text aligned to the left would show up in the first 50 columns.
    EXPECT_GT (guitest::countPixels (none, { 60, 0, 80, 30 }, isWhitish), 20);
    EXPECT_EQ (guitest::countPixels (none, { 0, 0, 50, 30 }, isWhitish), 0);

    box.setSelectedId (1, juce::dontSendNotification);
    // isLit is used here because it would also catch a faint placeholder that isWhitish lets
    // through.
    EXPECT_EQ (guitest::countPixels (drawPlaceholder(), isLit), 0) << "a selected item draws no placeholder";
    box.setLookAndFeel (nullptr);
}

TEST (SaveButtonLAF, CyanTextAtTheGeneralFontHeightUpToTwoLinesWithAVeilOnlyWhileHighlighted)
{
    guitest::ScopedEditorLook editorLook;
    SaveButtonLAF look;
    juce::TextButton button ("SAVE");
    button.setLookAndFeel (&look);

    std::pair<int, int> heights[2];
    for (const auto width : { 1000, 2000 })
    {
        // The scale lives for one pass of the loop, so each width is measured on its own.
        guitest::ScopedGuiScale scale (width);
        const auto image = guitest::snapshot (button, 120, 50);
        EXPECT_TRUE (guitest::pixelNear (image, 3, 3, juce::Colours::transparentBlack, 0)) << "no fill, no frame";
        const auto [top, bottom] = rowsWith (image, isCyanishInTheLooks);
        ASSERT_GE (top, 0);
        // The comparison serves as the index: 1000 goes to entry 0 and 2000 to entry 1.
        heights[width == 2000] = { top, bottom };
    }
    const auto small = heights[0].second - heights[0].first, large = heights[1].second - heights[1].first;
    // Doubling the width should double the text height. The margin is wide because the heights are
    // whole pixel rows, where one row weighs heavily in small text.
    EXPECT_NEAR ((double) large / small, 2.0, 0.4) << "the text follows the general font height";

    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    const auto plain = guitest::snapshot (button, 120, 50);
    button.setEnabled (false);
    // The button must still be 120 × 50 here, as images of different sizes could not be compared.
    EXPECT_EQ (guitest::countDifferentPixels (guitest::snapshot (button), plain), 0) << "disabled looks like enabled";

    const auto veiled = guitest::render (120, 50, [&] (juce::Graphics& g)
    {
        // Red is passed as the button's background colour to prove that it is ignored: the result
        // must be white at 0x17, about 0.09.
        look.drawButtonBackground (g, button, juce::Colours::red, true, false);
    });
    EXPECT_TRUE (guitest::pixelNear (veiled, 3, 3, juce::Colours::white.withAlpha ((juce::uint8) 0x17), 1));

    button.setButtonText ("FIND QUORVANE DIRECTORY");
    const auto twoLines = guitest::snapshot (button, 110, 40);
    // The button is 40 high, so the halves meet at y 20. Rows 19 and 20 are left out, and each
    // half must hold text of its own.
    EXPECT_GT (guitest::countPixels (twoLines, { 0, 0, 110, 19 }, isCyanishInTheLooks), 10);
    EXPECT_GT (guitest::countPixels (twoLines, { 0, 21, 110, 19 }, isCyanishInTheLooks), 10);
    button.setLookAndFeel (nullptr);
}

TEST (SaveButtonWithLineLAF, UnderlinesTheFlatButtonWithAThinGreyLineOnItsBottomEdge)
{
    guitest::ScopedGuiScale scale (guitest::narrowEditorWidth);
    guitest::ScopedEditorLook editorLook;
    SaveButtonWithLineLAF look;
    juce::TextButton button ("SAVE");
    button.setLookAndFeel (&look);

    // 0.2 units thick, centred on y = 22: its upper half covers part of row 21.
    const auto image = guitest::snapshot (button, 200, 22);
    const auto line = image.getPixelAt (3, 21);
    // Partial coverage lowers only the alpha, so the alpha is set to full before the colour is
    // compared.
    EXPECT_TRUE (guitest::coloursNear (line.withAlpha ((juce::uint8) 0xff), Palette::grey, 2)) << guitest::describe (line);
    // 0x8c of 255 is about 0.55, the share of row 21 that the line covers.
    EXPECT_NEAR (line.getAlpha(), 0x8c, 0x10);
    EXPECT_TRUE (guitest::pixelNear (image, 3, 19, juce::Colours::transparentBlack, 0));
    EXPECT_GT (guitest::countPixels (image, isCyanishInTheLooks), 10);

    button.setEnabled (false);
    EXPECT_EQ (guitest::countDifferentPixels (guitest::snapshot (button), image), 0) << "disabled looks like enabled";

    const auto veiled = guitest::render (200, 22, [&] (juce::Graphics& g)
    {
        look.drawButtonBackground (g, button, juce::Colours::red, true, false);
    });
    EXPECT_TRUE (guitest::pixelNear (veiled, 3, 3, juce::Colours::white.withAlpha ((juce::uint8) 0x17), 1));
    // The veil alone has an alpha of 0x17, so a value above 0x80 in this row can only come from
    // the line.
    EXPECT_GT (veiled.getPixelAt (3, 21).getAlpha(), 0x80) << "the line is drawn over the veil";
    button.setLookAndFeel (nullptr);
}

TEST (StarSliderLookAndFeel, LightsAsManyStarsFromTheLeftAsTheValueCounts)
{
    StarSliderLookAndFeel look;
    juce::Slider slider;
    // The range reaches past both ends of the five stars, so that values such as -1 and 7 arrive
    // at the look without being clamped by the slider.
    slider.setRange (-10.0, 10.0);
    const auto lit = Palette::red.withAlpha ((juce::uint8) 0xcc), dim = Palette::red.withAlpha ((juce::uint8) 0x33);

    // 200 × 40: stars centred at x 20, 60, 100, 140, 180 on y 20, size 10.
    struct Case { double value; int litStars; };
    // Fractions are cut, not rounded: 2.7 lights the stars at x 20 and 60 and leaves those at 100,
    // 140 and 180 dim.
    const Case cases[] { { 0.0, 0 }, { 3.0, 3 }, { 5.0, 5 }, { 2.7, 2 }, { -0.5, 0 }, { -1.0, 0 }, { 7.0, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        slider.setValue (c.value, juce::dontSendNotification);
        const auto image = guitest::render (200, 40, [&] (juce::Graphics& g)
        {
            // The slider position is 0 in every case, so the number of lit stars has to come from
            // the slider's value.
            look.drawLinearSlider (g, 0, 0, 200, 40, 0.0f, 0.0f, 200.0f, juce::Slider::LinearBar, slider);
        });
        for (int k = 0; k < 5; ++k)
            EXPECT_TRUE (guitest::pixelNear (image, 20 + 40 * k, 20, k < c.litStars ? lit : dim, 4)) << "star " << k;
        // x 40 is halfway between the first two centres, and a star of size 10 reaches only about
        // 12.5 to each side.
        EXPECT_TRUE (guitest::pixelNear (image, 40, 20, juce::Colours::transparentBlack, 0)) << "nothing between stars";
    }

    const auto narrow = guitest::render (19, 40, [&] (juce::Graphics& g)
    {
        // The slider still holds 7 from the last case, which would light all five stars, so an
        // empty image means that the width alone stops the drawing.
        look.drawLinearSlider (g, 0, 0, 19, 40, 0.0f, 0.0f, 19.0f, juce::Slider::LinearBar, slider);
    });
    EXPECT_EQ (guitest::countPixels (narrow, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (StarSliderLookAndFeel, AStarIsUprightWithItsPointsAtAboutOnePointThreeTimesItsSize)
{
    // Centred on the origin, the bounds can be read as distances. With y pointing down, the outer
    // radius 13.09 gives 13.09 × cos 36° = 10.59 for the lower points and 13.09 × sin 72° = 12.45
    // for the side points.
    const auto star = StarSliderLookAndFeel::createStar (0.0f, 0.0f, 10.0f);
    const auto bounds = star.getBounds();
    EXPECT_NEAR (bounds.getY(), -13.09f, 0.01f) << "the top point straight above the centre";
    EXPECT_NEAR (bounds.getBottom(), 10.59f, 0.01f) << "the two lower points";
    EXPECT_NEAR (bounds.getX(), -12.45f, 0.01f);
    EXPECT_NEAR (bounds.getRight(), 12.45f, 0.01f);
    // The two checks enclose the inner radius of 5, half the size, between 4.9 and 5.1.
    EXPECT_TRUE (star.contains (0.0f, 4.9f)) << "the inner corner below the centre";
    EXPECT_FALSE (star.contains (0.0f, 5.1f));
}

TEST (SavePresetLookAndFeel, TheScrollBarIsOnlyATranslucentRedThumb)
{
    SavePresetLookAndFeel look;
    juce::ScrollBar bar (true);
    // These colours differ from the expected thumb, so a look that took its colours from the bar
    // would fail.
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::grey);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::lightgrey);
    const auto thumb = Palette::accentRed.withAlpha ((juce::uint8) 0x99);

    struct Case { bool vertical; int start, size; bool over, down; juce::Point<int> inside, outside; };
    // A thumb covers start up to but not including start + size: 50 and 40 fill y 50 to 89, so 90
    // is already outside. The second case also shows that hovering and pressing leave the colour
    // unchanged.
    const Case cases[] {
        { true, 50, 40, false, false, { 10, 70 }, { 10, 20 } },
        { true, 50, 40, true, true, { 10, 89 }, { 10, 90 } },
        { false, 30, 20, false, false, { 40, 10 }, { 60, 10 } },
    };
    for (const auto& c : cases)
    {
        const auto image = guitest::render (200, 200, [&] (juce::Graphics& g)
        {
            look.drawScrollbar (g, bar, 0, 0, c.vertical ? 20 : 200, c.vertical ? 200 : 20, c.vertical, c.start, c.size, c.over, c.down);
        });
        EXPECT_TRUE (guitest::pixelNear (image, c.inside.x, c.inside.y, thumb, 1));
        EXPECT_TRUE (guitest::pixelNear (image, c.outside.x, c.outside.y, juce::Colours::transparentBlack, 0));
    }

    const auto nothing = guitest::render (20, 200, [&] (juce::Graphics& g)
    {
        look.drawScrollbar (g, bar, 0, 0, 20, 200, true, 50, 0, false, false);
        // The button is passed as highlighted and pressed, the states in which it would most
        // likely show.
        look.drawScrollbarButton (g, bar, 20, 20, 0, true, true, true);
    });
    EXPECT_EQ (guitest::countPixels (nothing, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0)
        << "no track, no buttons, no thumb of size 0";
}
