#include "gui/panels/oscillators/LockButton.h"

#include "BinaryData.h"
#include "gui/toolkit/Palette.h"

LockButton::LockButton()
    : icon (juce::Drawable::createFromImageData (BinaryData::Padlock_svg, (size_t) BinaryData::Padlock_svgSize))
{
    iconColour = juce::Colours::black;
    showLocked (false);
}

LockButton::~LockButton() = default;

juce::Colour LockButton::lockedColour()
{
    return Palette::cyan.withAlpha ((juce::uint8) 0x99);
}

juce::Colour LockButton::openColour()
{
    return Palette::grey;
}

void LockButton::showLocked (bool locked)
{
    isLocked = locked;
    const auto colour = locked ? lockedColour() : openColour();

    // The drawing starts black and then carries whichever state's colour it
    // was given last: replace both, so it always shows this state's.
    if (icon != nullptr)
    {
        icon->replaceColour (juce::Colours::black, colour);
        icon->replaceColour (iconColour, colour);
        icon->replaceColour (locked ? openColour() : lockedColour(), colour);
    }
    iconColour = colour;
    repaint();
}

void LockButton::mouseEnter (const juce::MouseEvent& event)
{
    hovered = true;
    juce::TextButton::mouseEnter (event);
    setState (juce::Button::buttonOver);
}

void LockButton::mouseExit (const juce::MouseEvent& event)
{
    hovered = false;
    juce::TextButton::mouseExit (event);
    setState (juce::Button::buttonNormal);
}

void LockButton::mouseDown (const juce::MouseEvent& event)
{
    juce::TextButton::mouseDown (event);
}

// The icon is fitted to the bounds as it is drawn.
void LockButton::resized() {}

void LockButton::paint (juce::Graphics& g)
{
    if (icon != nullptr)
        icon->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);

    if (hovered)
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
}
