// The padlock between detune and pan spread: our own drawing, one black path
// in a 24 × 24 box, that reads as a padlock at the size the section gives it.
#include "BinaryData.h"
#include "gui/GuiTestSupport.h"
#include "gui/panels/oscillators/LockButton.h"

#include <gtest/gtest.h>

TEST (LockButton, ThePadlockIsOnePathOfBodyShackleAndKeyhole)
{
    const auto svg = juce::parseXML (juce::String::fromUTF8 (BinaryData::Padlock_svg, BinaryData::Padlock_svgSize));
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getStringAttribute ("width"), "24");
    EXPECT_EQ (svg->getStringAttribute ("height"), "24");
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 -960 960 960");
    ASSERT_EQ (svg->getNumChildElements(), 1);
    EXPECT_TRUE (svg->getChildElement (0)->hasTagName ("path"));
    EXPECT_EQ (svg->getChildElement (0)->getStringAttribute ("fill"), "#000000");

    // Its view box drawn 96 × 96: a point (x, y) of it lands on pixel (x / 10, (y + 960) / 10).
    auto icon = juce::Drawable::createFromImageData (BinaryData::Padlock_svg, BinaryData::Padlock_svgSize);
    ASSERT_NE (icon, nullptr);
    const auto picture = guitest::render (96, 96, [&icon] (juce::Graphics& g)
    {
        icon->draw (g, 1.0f, juce::AffineTransform::translation (0.0f, 960.0f).scaled (0.1f));
    });

    struct Case { int x, y; bool inked; const char* what; };
    const Case cases[] {
        { 220, -470, true, "the body's upper left" },   { 740, -160, true, "the body's lower right" },
        { 300, -600, true, "the shackle's left leg" },  { 660, -600, true, "the shackle's right leg" },
        { 480, -840, true, "the shackle's crown" },     { 480, -680, false, "inside the shackle" },
        { 480, -360, false, "the keyhole" },            { 480, -230, false, "the keyhole's slot" },
        { 400, -230, true, "the body beside the slot" },
        { 60, -900, false, "outside, top left" },       { 900, -40, false, "outside, bottom right" },
    };
    for (const auto& c : cases)
    {
        const auto pixel = picture.getPixelAt (c.x / 10, (c.y + 960) / 10);
        if (c.inked)
            EXPECT_GT (pixel.getAlpha(), 0xe0) << c.what;
        else
            EXPECT_LT (pixel.getAlpha(), 0x20) << c.what;
    }
}

TEST (LockButton, ThePadlockTakesTheColourOfItsStateAndFitsItsButton)
{
    LockButton button;
    button.setSize (30, 20);

    struct Case { bool locked; juce::Colour colour; };
    for (const auto& c : { Case { true, LockButton::lockedColour() }, Case { false, LockButton::openColour() },
                           Case { true, LockButton::lockedColour() } })
    {
        SCOPED_TRACE (c.locked);
        button.showLocked (c.locked);
        const auto picture = guitest::snapshot (button);

        // The icon is as high as the button and centred: square, so 20 wide from x = 5.
        juce::Rectangle<int> inked;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (picture.getPixelAt (x, y).getAlpha() > 0x40)
                    inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });
        EXPECT_GE (inked.getX(), 5);
        EXPECT_LE (inked.getRight(), 25);
        EXPECT_GE (inked.getHeight(), 16);

        // The body's lower left is solid in the state's colour.
        EXPECT_TRUE (guitest::pixelNear (picture, 5 + 20 * 220 / 960, 20 * 750 / 960, c.colour, 12));
    }
}
