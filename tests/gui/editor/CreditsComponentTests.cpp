// The credits overlay: who made it, centred line by line, and CLOSE.
#include "gui/GuiTestSupport.h"
#include "gui/editor/CreditsComponent.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/PresetViewTestSupport.h"

#include <cmath>

TEST (CreditsComponent, ListsItsLinesCentredFromTheTopWithCyanHeadingsAndClosesItself)
{
    guitest::ScopedGuiScale scale (840);   // g = 4.62
    guitest::ScopedEditorLook look;
    CreditsComponent credits;
    credits.setBounds (0, 0, 700, 420);

    const juce::StringArray texts {
        "THANK YOU SO MUCH FOR CHECKING OUT QUORVANE", "THIS PLUGIN WAS MADE WITH A LOT OF LOVE AND HARD WORK",
        "DEVELOPED BY", "TAVRINAUDIO", "DESIGNED BY", "TAVRINAUDIO", "CREATIVE CONSULTATION", "TAVRINAUDIO",
        "MARKETING LEAD", "TAVRINAUDIO", "SPECIAL THANKS", "TAVRINAUDIO", "BETA TESTERS", "TAVRINAUDIO",
    };
    // From the third line on, a name sits 23 pixels below its heading and the next heading 32
    // below that name, so each pair takes 55: 81, 136, 191 and so on to 356. The last line ends at
    // 379 + 9 = 388, just above the button at 390.
    const int tops[] = { 27, 40, 81, 104, 136, 159, 191, 214, 246, 269, 301, 324, 356, 379 };

    // An assertion that stops the test, since the loop below indexes creditLabels by the positions
    // in texts.
    ASSERT_EQ ((int) credits.creditLabels.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
    {
        auto& label = credits.creditLabels[(size_t) i];
        SCOPED_TRACE (label.getText());
        // The first two lines are the introduction; after them headings fall on even positions and
        // names on odd ones, so 2 is a heading and 3 its name.
        const bool heading = i >= 2 && i % 2 == 0;
        EXPECT_EQ (label.getText(), texts[i]);
        EXPECT_EQ (label.getName(), texts[i]);
        EXPECT_EQ (label.getY(), tops[i]);
        EXPECT_EQ (label.getHeight(), heading ? 18 : 9);
        // Rounded up so that the label is never narrower than its text. The left edge then uses
        // integer division: a width of 101 gives (700 - 101) / 2 = 299.
        const auto width = (int) std::ceil (label.getFont().getStringWidthFloat (texts[i]));
        EXPECT_EQ (label.getWidth(), width);
        EXPECT_EQ (label.getX(), (700 - width) / 2);
        EXPECT_EQ (label.findColour (juce::Label::textColourId) == Palette::cyan, heading);
    }
    // The button spans the full width along the bottom edge: 390 + 30 = 420.
    EXPECT_EQ (credits.closeButton.getBounds(), juce::Rectangle<int> (0, 390, 700, 30));
    EXPECT_EQ (credits.closeButton.getButtonText(), "CLOSE");

    // Opaque near-black, with cyan text in a heading.
    credits.setVisible (true);
    const auto image = guitest::snapshot (credits);
    EXPECT_TRUE (guitest::pixelNear (image, 3, 3, Palette::nearBlack, 2));
    const auto headingArea = credits.creditLabels[2].getBounds();
    // The wide tolerance lets in pixels softened by antialiasing, and the count asks only for some
    // cyan, not for particular glyph shapes.
    EXPECT_GT (guitest::countPixels (image, headingArea, [] (juce::Colour c) { return guitest::coloursNear (c, Palette::cyan, 40); }), 10);

    // The overlay was made visible above, so being hidden afterwards is the work of this click.
    presetviewtest::click (credits.closeButton);
    EXPECT_FALSE (credits.isVisible());
}

// In a small editor the text is drawn smaller than the labels are wide: it
// stays centred in the overlay.
TEST (CreditsComponent, EveryLineStaysCentredInTheSmallestEditor)
{
    guitest::ScopedGuiScale scale (600);
    guitest::ScopedEditorLook look;
    CreditsComponent credits;
    credits.setBounds (0, 0, 588, 344);
    credits.setVisible (true);
    const auto image = guitest::snapshot (credits);

    for (auto& label : credits.creditLabels)
    {
        SCOPED_TRACE (label.getText());
        // Starting values that no pixel can produce: if no bright pixel is found, right stays -1,
        // below left, and the assertion after the scan stops the test.
        auto left = image.getWidth(), right = -1;
        // Only the label's own rows are scanned, but across the whole picture, so the position
        // found is that of the drawn text and not of the label's bounds.
        for (int y = label.getY(); y < label.getBottom(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.4f)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
        ASSERT_GE (right, left) << "the line shows";
        // The middle of the inked span against the overlay's middle, 294. Ink from 200 to 387
        // gives 293.5 and passes; three pixels of slack allow for glyph side bearings and
        // rounding.
        EXPECT_NEAR ((left + right) / 2.0, 588 / 2.0, 3.0);
    }
}
