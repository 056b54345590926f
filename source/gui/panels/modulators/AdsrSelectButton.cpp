/*
 * Paints a white wash at about 9% opacity (0x17 of 0xff) while hovered or pressed, and otherwise
 * leaves what lies beneath untouched.
 */
#include "gui/panels/modulators/AdsrSelectButton.h"

AdsrSelectButton::AdsrSelectButton() : juce::Button ("AdsrSelectButton") {}

AdsrSelectButton::~AdsrSelectButton() = default;

void AdsrSelectButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    g.fillAll (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? juce::Colour (0x17ffffff)
                                                                       : juce::Colours::transparentBlack);
}
