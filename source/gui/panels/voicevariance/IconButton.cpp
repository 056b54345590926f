/*
 * Parses SVG data into a drawable once and paints it in place of the text button's own look. With
 * null or unreadable data icon stays empty, and painting, resizing and recolouring pass over it.
 */
#include "gui/panels/voicevariance/IconButton.h"

IconButton::IconButton (const void* svgData, size_t svgSize)
    : juce::TextButton (juce::String()),
      icon (svgData != nullptr ? juce::Drawable::createFromImageData (svgData, svgSize) : nullptr)
{
}

IconButton::~IconButton() = default;

void IconButton::setIconColour (juce::Colour colour)
{
    // Kept even when there is no icon to recolour.
    iconColour = colour;
    if (icon != nullptr)
    {
        icon->replaceColour (juce::Colours::black, colour);
        repaint();
    }
}

void IconButton::paint (juce::Graphics& g)
{
    if (icon == nullptr)
        return;
    icon->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
    icon->draw (g, 1.0f);
}

void IconButton::resized()
{
    if (icon != nullptr)
        icon->setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
