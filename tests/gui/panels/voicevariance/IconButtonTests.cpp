// The random and clear buttons: their icons, recoloured once.
#include "gui/GuiTestSupport.h"
#include "gui/panels/voicevariance/ClearButton.h"
#include "gui/panels/voicevariance/RandomButton.h"

namespace
{
// Draws the icon buttons into images and counts pixels by colour, so the tests judge an icon
// without a reference picture. One test recolours two real buttons twice and expects only the
// first colour to take; the other feeds a button bytes that are no image and expects an empty
// picture but a working click.
int pixelsOf (const juce::Image& image, juce::Colour colour)
{
    return guitest::countPixels (image, [colour] (juce::Colour c) { return guitest::coloursNear (c, colour, 12); });
}

// Any alpha above 0 counts, whatever the colour, so 0 means a wholly transparent picture.
int visiblePixels (const juce::Image& image)
{
    return guitest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}
} // namespace

TEST (IconButton, DrawsItsIconInTheColourItIsGivenOnce)
{
    RandomButton random;
    ClearButton clear;
    // The casts give both pointers one type, which the braced list needs.
    for (IconButton* button : { static_cast<IconButton*> (&random), static_cast<IconButton*> (&clear) })
    {
        ASSERT_NE (button->icon, nullptr);
        button->setSize (48, 48);
        EXPECT_GT (pixelsOf (guitest::snapshot (*button), juce::Colours::black), 30) << "black until coloured";

        const auto sand = juce::Colour (0xffe3ba68);
        button->setIconColour (sand);
        const auto coloured = guitest::snapshot (*button);
        EXPECT_GT (pixelsOf (coloured, sand), 30);
        EXPECT_EQ (pixelsOf (coloured, juce::Colours::black), 0);
        EXPECT_EQ (button->getButtonText(), "");

        // There is no black left to replace.
        button->setIconColour (juce::Colours::red);
        EXPECT_EQ (pixelsOf (guitest::snapshot (*button), juce::Colours::red), 0);
    }

    // The ring of the clear sign and the two arcs of the renew sign differ.
    EXPECT_NE (visiblePixels (guitest::snapshot (random)), visiblePixels (guitest::snapshot (clear)));
}

TEST (IconButton, AnIconThatDoesNotParseDrawsNothingAndStillClicks)
{
    const char notAnImage[] = "not an image";
    // sizeof counts the closing null too: 13 bytes for 12 characters.
    IconButton button (notAnImage, sizeof (notAnImage));
    EXPECT_EQ (button.icon, nullptr);
    // Must cope with the null icon.
    button.setIconColour (juce::Colours::red);
    EXPECT_EQ (visiblePixels (guitest::snapshot (button, 24, 24)), 0);

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    button.triggerClick();
    // triggerClick only posts a message, so onClick runs once the message loop does.
    runMessages (5);
    EXPECT_EQ (clicks, 1);
}
