// The popup's button look: cyan text and no ground, with a faint white wash
// only while the pointer is over the button or it is held down.
#include "gui/GuiTestSupport.h"
#include "gui/editor/DialogComponentLAF.h"
#include "gui/toolkit/Palette.h"

#include <gtest/gtest.h>

TEST (DialogComponentLAF, TextIsCyanAndTheGroundIsWashedOnlyWhileHighlightedOrDown)
{
    DialogComponentLAF look;
    juce::TextButton button ("OK");
    button.setSize (90, 40);
    // A colour the look must ignore. It is handed to drawButtonBackground below, so using it would
    // show up in the orange count at the end of the loop.
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::orange);

    struct Case
    {
        const char* what;
        bool highlighted, down;
        juce::Colour ground;
    };
    // White at alpha 0x17, 23 of 255 or about 9 percent, blended over the same ground the cases
    // are rendered on.
    const auto washed = Palette::nearBlack.overlaidWith (juce::Colour (0x17ffffff));
    const Case cases[] = {
        { "resting", false, false, Palette::nearBlack },
        { "pointer over it", true, false, washed },
        { "held down", false, true, washed },
    };
    for (const auto& c : cases)
    {
        const auto image = guitest::render (90, 40, Palette::nearBlack, [&] (juce::Graphics& g)
        {
            // The drawing methods are called directly with the state flags, ground first and text
            // over it, so no real pointer or press is needed.
            look.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), c.highlighted, c.down);
            look.drawButtonText (g, button, c.highlighted, c.down);
        });

        // Opposite corners, each inset by a few pixels, lie clear of the centred text and show the
        // bare ground.
        EXPECT_TRUE (guitest::pixelNear (image, 2, 2, c.ground, 2)) << c.what;
        EXPECT_TRUE (guitest::pixelNear (image, 87, 37, c.ground, 2)) << c.what << ": the whole button, no outline";
        EXPECT_GT (guitest::countPixels (image, [] (juce::Colour p) { return guitest::coloursNear (p, Palette::cyan, 24); }), 10)
            << c.what << ": the text in cyan";
        // Strong red with little blue matches orange (255, 165, 0).
        EXPECT_EQ (guitest::countPixels (image, [] (juce::Colour p) { return p.getRed() > 150 && p.getBlue() < 80; }), 0)
            << c.what << ": not the button's own colour";
    }
}
