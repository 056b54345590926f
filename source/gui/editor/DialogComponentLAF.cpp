/*
 * Paints a text button's background and caption separately, and leaves the background untouched
 * while the button is idle.
 */
#include "gui/editor/DialogComponentLAF.h"

#include "gui/toolkit/Palette.h"

void DialogComponentLAF::drawButtonBackground (juce::Graphics& g, juce::Button&, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        g.fillAll (juce::Colour (0x17ffffff));
}

void DialogComponentLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.setColour (Palette::cyan);
    // A caption too wide for one line may wrap onto a second one.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}
