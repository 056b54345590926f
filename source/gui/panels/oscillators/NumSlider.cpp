/*
 * While hovered, the slider is one faint white fill and the usual slider painting is skipped;
 * otherwise it is painted through the look it owns.
 */
#include "gui/panels/oscillators/NumSlider.h"

NumSlider::NumSlider()
{
    setSliderStyle (juce::Slider::LinearBarVertical);
    setLookAndFeel (&numOscsLookAndFeel);
}

NumSlider::~NumSlider()
{
    // The look is a member and dies before the base slider does, so it is let go first.
    setLookAndFeel (nullptr);
}

void NumSlider::mouseEnter (const juce::MouseEvent& event)
{
    hovered = true;
    juce::Slider::mouseEnter (event);
    repaint();
}

void NumSlider::mouseExit (const juce::MouseEvent& event)
{
    hovered = false;
    juce::Slider::mouseExit (event);
    repaint();
}

void NumSlider::paint (juce::Graphics& g)
{
    if (hovered)
    {
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
        return;
    }

    g.setColour (juce::Colours::transparentBlack);
    juce::Slider::paint (g);
}
