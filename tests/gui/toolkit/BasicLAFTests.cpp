/*
 * Checks the look-and-feel by painting through it into off-screen images and judging the pixels,
 * with some tests asking it directly for colours, fonts or components instead. Text is judged by
 * counting pixels that pass a colour test, since glyph shapes vary, while solid areas are probed
 * at chosen points. Each test makes its own look and, where a component uses it, attaches it
 * before painting and detaches it at the end. The menu tests share one drawing helper and the
 * layout constants beside it, so a change to the item's layout must be carried into those
 * constants.
 */
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/BasicLAF.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/Palette.h"

#include <gtest/gtest.h>
#include <cmath>
#include <new>

namespace
{
// The alpha floor skips faint glyph edges. Red must stay below 140 here and above 200 in
// isWhitishText, so no pixel can count for both.
bool isCyanish (juce::Colour c)
{
    return c.getAlpha() > 40 && c.getBlue() > 120 && c.getGreen() > 100 && c.getRed() < 140;
}

bool isWhitishText (juce::Colour c)
{
    return c.getAlpha() > 40 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
}

// A popup-menu item of 200 × 24 drawn alone.
juce::Image drawMenuItem (BasicLAF& look, bool isActive, bool isHighlighted, bool isTicked, const juce::Colour* textColour = nullptr)
{
    return guitest::render (200, 24, [&] (juce::Graphics& g)
    {
        // The fixed flags make this an ordinary item, not a separator, that has a submenu. It gets
        // neither shortcut text nor an icon, which leaves the icon area free for the tick mark.
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, isActive, isHighlighted, isTicked, true,
                                "Sine", "", nullptr, textColour);
    });
}

// The item's layout: reduced by 1, then by min(5, width / 20) at the sides;
// the icon area takes the first round(22 / 1.3) = 17 pixels.
const juce::Point<int> menuDotCentre { 14, 12 };
// Starts one pixel after the icon area, which ends at 1 + 5 + 17 = 23, and stops at x = 174.
// Neither the dot nor anything drawn near the right end for the submenu is counted as text.
const juce::Rectangle<int> menuTextArea { 24, 1, 150, 22 };
} // namespace

TEST (BasicLAF, SetsItsFiveColours)
{
    BasicLAF look;
    struct Case { int id; juce::Colour colour; const char* what; };
    const Case cases[] { { juce::Slider::textBoxOutlineColourId, Palette::grey, "slider text-box outline" },
                         { juce::Slider::textBoxTextColourId, Palette::grey, "slider text-box text" },
                         { juce::TextEditor::outlineColourId, Palette::grey, "text editor outline" },
                         { juce::PopupMenu::backgroundColourId, Palette::grey, "menu background" },
                         { juce::PopupMenu::highlightedBackgroundColourId, Palette::darkBrown, "highlighted menu item" } };

    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id), c.colour) << c.what;
}

TEST (BasicLAF, TextButtonFontsAreSizedInPointsForTheDisplay)
{
    BasicLAF look;
    juce::TextButton button;
    struct Case { int buttonHeight, dpi; float fontHeight; };
    // The expected heights equal min(16, 0.6 × button height) points times dpi / 72. 20 units give
    // 12 points, 12 pixels at 72 dpi; 40 units would give 24 points but stop at 16, which is 32
    // pixels at 144 dpi; 10 units give 6 points, 8 pixels at 96 dpi.
    const Case cases[] { { 20, 72, 12.0f }, { 40, 144, 32.0f }, { 10, 96, 8.0f } };

    for (const auto& c : cases)
    {
        // Made inside the loop and before the font is requested, so each case is measured at its
        // own dpi.
        guitest::ScopedGuiScale scale (1000, c.dpi);
        EXPECT_FLOAT_EQ (look.getTextButtonFont (button, c.buttonHeight).getHeight(), c.fontHeight)
            << c.buttonHeight << " units at " << c.dpi << " dpi";
    }
}

TEST (BasicLAF, AComboBoxIsABlackBoxWithAGreyOutlineAndCornersOfFifteenPercentOfItsHeight)
{
    BasicLAF look;
    juce::ComboBox box;
    const auto drawn = guitest::render (120, 20, [&] (juce::Graphics& g)
    {
        look.drawComboBox (g, 120, 20, false, 0, 0, 120, 20, box);
    });

    // Paints the expected box with a given corner radius, as a reference to compare the look's
    // drawing with.
    const auto boxWithCorner = [] (float corner)
    {
        return guitest::render (120, 20, [corner] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::black);
            g.fillRoundedRectangle (0.0f, 0.0f, 120.0f, 20.0f, corner);
            g.setColour (Palette::grey);
            // Insetting by half a unit centres the 1-wide stroke on the outermost pixels, so it
            // covers row 0 fully instead of half of two rows.
            g.drawRoundedRectangle (0.5f, 0.5f, 119.0f, 19.0f, corner, 1.0f);
        });
    };

    // Sums the alpha differences over the top-left 5 × 5 pixels, enough to hold the largest radius
    // tried, 4. Alpha alone tells where the curve runs, whatever the colours.
    const auto cornerDifference = [&drawn] (const juce::Image& other)
    {
        int difference = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                difference += std::abs (drawn.getPixelAt (x, y).getAlpha() - other.getPixelAt (x, y).getAlpha());
        return difference;
    };

    // 15 % of the height of 20 is 3. The neighbouring radii 2 and 4 must differ clearly, which
    // proves the measure fine enough to notice a radius that is off by one.
    EXPECT_LE (cornerDifference (boxWithCorner (3.0f)), 10);
    EXPECT_GT (cornerDifference (boxWithCorner (2.0f)), 60);
    EXPECT_GT (cornerDifference (boxWithCorner (4.0f)), 60);

    EXPECT_TRUE (guitest::pixelNear (drawn, 30, 10, juce::Colours::black, 2)) << "the body";
    EXPECT_TRUE (guitest::pixelNear (drawn, 30, 0, Palette::grey, 2)) << "the outline";
}

TEST (BasicLAF, ATickedMenuItemWithoutIconShowsACyanDotAndCyanTextAlsoWhenHighlighted)
{
    BasicLAF look;

    for (const bool highlighted : { false, true })
    {
        SCOPED_TRACE (highlighted ? "highlighted" : "not highlighted");
        const auto image = drawMenuItem (look, true, highlighted, true);

        EXPECT_TRUE (guitest::pixelNear (image, menuDotCentre.x, menuDotCentre.y, Palette::cyan, 10));
        EXPECT_GT (guitest::countPixels (image, menuTextArea, isCyanish), 20);
        // No whitish pixel may remain, so the cyan has to replace the normal text colour, not just
        // appear beside it.
        EXPECT_EQ (guitest::countPixels (image, menuTextArea, isWhitishText), 0);
    }

    // The same item without its tick, to show that the cyan dot and text come from the tick and
    // not from the item being active.
    const auto unticked = drawMenuItem (look, true, false, false);
    EXPECT_FALSE (isCyanish (unticked.getPixelAt (menuDotCentre.x, menuDotCentre.y)));
    EXPECT_GT (guitest::countPixels (unticked, menuTextArea, isWhitishText), 20);
    EXPECT_EQ (guitest::countPixels (unticked, menuTextArea, isCyanish), 0);
}

TEST (BasicLAF, AnInactiveMenuItemIsWhiteAtHalfAlphaWhateverTextColourItIsGiven)
{
    BasicLAF look;
    const auto red = juce::Colours::red;

    // The cast gives both list entries the same pointer type; a bare nullptr beside &red would not
    // let the list's type be deduced.
    for (const auto* textColour : { static_cast<const juce::Colour*> (nullptr), &red })
    {
        const auto image = drawMenuItem (look, false, false, false, textColour);
        // Glyph edges are fainter than the text colour itself, so the highest alpha found stands
        // for the true one: half of 255 is about 128. If nothing were drawn it would stay 0 and
        // fail the check below.
        int strongestAlpha = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() > 40)   // fainter edge pixels lose colour precision
                {
                    EXPECT_TRUE (c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240)
                        << "pixel (" << x << ", " << y << ") is " << guitest::describe (c);
                    strongestAlpha = std::max (strongestAlpha, (int) c.getAlpha());
                }
            }

        EXPECT_NEAR (strongestAlpha, 128, 4);
    }
}

// The framework's own slider frames a bar without a text box in its
// text-box outline colour; the look adds no outline of its own.
TEST (BasicLAF, BarSlidersAreFilledAndNeverOutlined)
{
    BasicLAF look;

    for (const auto style : { juce::Slider::LinearBar, juce::Slider::LinearBarVertical })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setRange (0.0, 1.0);
        slider.setValue (0.5);
        slider.setColour (juce::Slider::trackColourId, juce::Colours::red);
        // Every colour except the fill is lime. Pure red has no green in it, so a single green
        // pixel betrays a part that should not be drawn.
        for (auto id : { juce::Slider::textBoxOutlineColourId, juce::Slider::thumbColourId, juce::Slider::backgroundColourId })
            slider.setColour (id, juce::Colours::lime);

        const auto isHorizontal = style == juce::Slider::LinearBar;
        const auto image = guitest::render (100, 100, [&] (juce::Graphics& g)
        {
            look.drawLinearSlider (g, 0, 0, 100, 100, 50.0f, 0.0f, 100.0f, style, slider);
        });

        // At position 50 of 100 a horizontal bar fills from the left to x = 50, a vertical one
        // from the bottom up to y = 50. The probes sit in the middle of each half.
        const auto filled = isHorizontal ? juce::Point<int> (25, 50) : juce::Point<int> (50, 75);
        const auto empty = isHorizontal ? juce::Point<int> (75, 50) : juce::Point<int> (50, 25);
        EXPECT_TRUE (guitest::pixelNear (image, filled.x, filled.y, juce::Colours::red, 2));
        EXPECT_EQ (image.getPixelAt (empty.x, empty.y).getAlpha(), 0);
        EXPECT_EQ (guitest::countPixels (image, [] (juce::Colour c) { return c.getGreen() > 100 && c.getAlpha() > 0; }), 0)
            << "no outline, thumb or track";
    }
}

TEST (BasicLAF, APlainRotarySliderShowsTheKnobFaceTurnedToItsValue)
{
    BasicLAF look;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&look);
    slider.setRange (0.0, 1.0);
    const auto parameters = slider.getRotaryParameters();

    // The pointer runs from the centre towards the ring; halfway along it, at
    // the value's angle, it shows; at the other end's angle it does not.
    const auto pointerPixel = [] (float angle)
    {
        // Rotary angles run clockwise from twelve o'clock, hence sine for x and minus cosine for
        // y: angle 0 gives (50, 25), straight above the centre.
        return juce::Point<int> (juce::roundToInt (50.0f + 25.0f * std::sin (angle)),
                                 juce::roundToInt (50.0f - 25.0f * std::cos (angle)));
    };
    const juce::Colour faceColour (97, 216, 239);

    // Each end of the range is also the place where the pointer must be absent in the other case,
    // so a pointer that does not turn fails.
    struct Case { double value; float angle, otherAngle; };
    const Case cases[] { { 0.0, parameters.startAngleRadians, parameters.endAngleRadians },
                         { 1.0, parameters.endAngleRadians, parameters.startAngleRadians } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        slider.setValue (c.value);
        const auto image = guitest::snapshot (slider, 100, 100);
        const auto on = pointerPixel (c.angle), off = pointerPixel (c.otherAngle);

        EXPECT_TRUE (guitest::pixelNear (image, on.x, on.y, faceColour, 30));
        EXPECT_EQ (image.getPixelAt (off.x, off.y).getAlpha(), 0);
        // With 64 artwork units spread over 100 pixels, the ring's radius of 30 becomes about 47,
        // which puts its top near y = 3.
        EXPECT_TRUE (guitest::pixelNear (image, 50, 3, faceColour, 30)) << "the ring, at the top";
    }

    slider.setLookAndFeel (nullptr);
}

TEST (BasicLAF, TheKnobArtworkIsBuiltOnceForTheProcess)
{
    auto& first = BasicLAF::getKnobDrawables();
    auto& second = BasicLAF::getKnobDrawables();
    EXPECT_EQ (&first, &second);
    // ASSERT leaves the test on a null pointer, because the lines below dereference it.
    ASSERT_NE (first.knobFace, nullptr);
    // A ring of radius 30 stroked 3 wide around the middle of 64 × 64 units.
    const auto bounds = first.knobFace->getDrawableBounds();
    // Half the stroke lies outside the radius: 32 - 30 - 1.5 = 0.5 for the near edge, and 2 × 31.5
    // = 63 for the size.
    EXPECT_NEAR (bounds.getX(), 0.5f, 0.01f);
    EXPECT_NEAR (bounds.getY(), 0.5f, 0.01f);
    EXPECT_NEAR (bounds.getWidth(), 63.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 63.0f, 0.01f);
}

TEST (BasicLAF, ALabelShowsWhatItHoldsNowAndNeverItsBackground)
{
    // Needed for any text to appear: a label painted before a scale is set stays empty, as
    // ALabelBeforeTheFirstLayoutDrawsNoTextAndSurvives expects.
    guitest::ScopedGuiScale scale (1000);
    BasicLAF look;
    juce::Label label ({}, "QUORVANE");
    label.setLookAndFeel (&look);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::lime);

    const auto isGreen = [] (juce::Colour c) { return c.getAlpha() > 0 && c.getGreen() > 100 && c.getRed() < 100; };
    const auto isRed = [] (juce::Colour c) { return c.getAlpha() > 40 && c.getRed() > 150 && c.getGreen() < 80; };

    auto image = guitest::snapshot (label, 120, 24);
    EXPECT_GT (guitest::countPixels (image, isWhitishText), 20);
    EXPECT_EQ (guitest::countPixels (image, isGreen), 0) << "the background colour is never painted";

    label.setText ("", juce::dontSendNotification);
    image = guitest::snapshot (label);
    EXPECT_EQ (guitest::countPixels (image, isWhitishText), 0) << "a changed text shows at once";

    // Returns to the first text with another colour, so a picture remembered by text alone would
    // show up as white.
    label.setText ("QUORVANE", juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colours::red);
    image = guitest::snapshot (label);
    EXPECT_GT (guitest::countPixels (image, isRed), 20) << "so does a changed colour";
    EXPECT_EQ (guitest::countPixels (image, isWhitishText), 0);

    label.setLookAndFeel (nullptr);

    juce::Label another ({}, "FILTER 2");
    another.setLookAndFeel (&look);
    another.setMinimumHorizontalScale (0.5f);
    // The image is dropped; painting is what replaces the label's own minimum scale of 0.5,
    // checked next.
    guitest::snapshot (another, 60, 20);
    EXPECT_EQ (another.getMinimumHorizontalScale(), FittedText::minimumHorizontalScale)
        << "long texts are narrowed only a little";
    another.setLookAndFeel (nullptr);
}

TEST (BasicLAF, ALabelAtADeletedLabelsAddressGetsItsOwnPicture)
{
    guitest::ScopedGuiScale scale (1000);
    BasicLAF look;
    // Raw memory that both labels are built in, one after the other, so that the second is certain
    // to have the first one's address.
    alignas (juce::Label) unsigned char storage[sizeof (juce::Label)];

    const auto paintLabelIn = [&] (const juce::String& text)
    {
        auto* label = new (storage) juce::Label ({}, text);
        label->setLookAndFeel (&look);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        const auto image = guitest::snapshot (*label, 120, 24);
        // Detached while the label still exists; the destructor must then be called by hand, since
        // placement new has no matching delete here.
        label->setLookAndFeel (nullptr);
        label->~Label();
        return image;
    };

    EXPECT_GT (guitest::countPixels (paintLabelIn ("QUORVANE"), isWhitishText), 20);
    EXPECT_EQ (look.getNumCachedLabels(), 0u) << "a deleted label leaves no picture behind";
    // The empty label would show the first one's white letters if a picture were still found by
    // address.
    EXPECT_EQ (guitest::countPixels (paintLabelIn (""), isWhitishText), 0);
}

TEST (BasicLAF, ALabelBeforeTheFirstLayoutDrawsNoTextAndSurvives)
{
    BasicLAF look;
    juce::Label label ({}, "FILTER 1");
    label.setLookAndFeel (&look);
    label.setColour (juce::Label::textColourId, juce::Colours::white);

    EXPECT_EQ (guitest::countPixels (guitest::snapshot (label, 120, 24), isWhitishText), 0);
    // A label without any area must also get through painting.
    EXPECT_EQ (guitest::countPixels (guitest::snapshot (label, 0, 0), isWhitishText), 0);
    label.setLookAndFeel (nullptr);
}

TEST (BasicLAF, ABarSlidersTextBoxHasAGreyBackgroundAndATranslucentEditor)
{
    BasicLAF look;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxLeft);
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);

    for (auto* slider : { &bar, &knob })
    {
        // The look must be attached before the text boxes are created, because a colour not set on
        // the slider itself is looked up there.
        slider->setLookAndFeel (&look);
        slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::blue);
    }

    // The caller owns the returned label, so the smart pointer deletes it.
    std::unique_ptr<juce::Label> barBox (look.createSliderTextBox (bar));
    std::unique_ptr<juce::Label> knobBox (look.createSliderTextBox (knob));

    EXPECT_EQ (barBox->findColour (juce::Label::backgroundColourId), Palette::grey);
    EXPECT_EQ (barBox->findColour (juce::TextEditor::backgroundColourId), juce::Colours::blue.withAlpha (0.7f));
    EXPECT_EQ (knobBox->findColour (juce::Label::backgroundColourId), juce::Colours::blue);
    EXPECT_EQ (knobBox->findColour (juce::TextEditor::backgroundColourId), juce::Colours::blue);
    EXPECT_EQ (knobBox->findColour (juce::Label::textColourId), Palette::grey) << "from the look's own setting";
    EXPECT_EQ (knobBox->getJustificationType(), juce::Justification::centred);

    for (auto* slider : { &bar, &knob })
        slider->setLookAndFeel (nullptr);
}

TEST (BasicLAF, ButtonsJoinedOnAnEdgeLoseTheirCornersThereAndDisabledOnesFade)
{
    BasicLAF look;
    juce::TextButton button;
    button.setSize (100, 40);
    const auto base = juce::Colours::red.withMultipliedSaturation (0.9f);   // not focused
    // Reads the button anew at each call, so the changes to its edges and enabled state below show
    // in the next image.
    const auto draw = [&]
    {
        return guitest::render (100, 40, [&] (juce::Graphics& g)
        {
            look.drawButtonBackground (g, button, juce::Colours::red, false, false);
        });
    };

    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    auto image = draw();
    EXPECT_TRUE (guitest::pixelNear (image, 50, 20, base, 3));
    EXPECT_TRUE (guitest::pixelNear (image, 0, 0, Palette::grey, 3)) << "square on the joined side, outlined grey";
    EXPECT_TRUE (guitest::pixelNear (image, 0, 39, Palette::grey, 3));
    EXPECT_EQ (image.getPixelAt (99, 0).getAlpha(), 0) << "rounded on the free side";
    EXPECT_EQ (image.getPixelAt (99, 39).getAlpha(), 0);

    // With no joined edge the top-left corner, grey a moment ago, must become transparent.
    button.setConnectedEdges (0);
    button.setEnabled (false);
    image = draw();
    EXPECT_TRUE (guitest::pixelNear (image, 50, 20, base.withMultipliedAlpha (0.5f), 3));
    const auto outline = image.getPixelAt (50, 0);
    // Colour and opacity are checked apart: alpha is first raised to full for the comparison, then
    // the original must be below 200. The cast picks the overload taking 0 to 255 rather than the
    // one taking a fraction.
    EXPECT_TRUE (guitest::coloursNear (outline.withAlpha ((juce::uint8) 255), base, 8) && outline.getAlpha() < 200)
        << "the outline in the body's faded colour, not grey: " << guitest::describe (outline);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}
