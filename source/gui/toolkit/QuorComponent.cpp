/*
 * Paints a filled background, a grey one-unit frame and a centred white caption, and leaves
 * resized empty because it lays out no children.
 */
#include "gui/toolkit/QuorComponent.h"

QuorComponent::~QuorComponent() = default;

void QuorComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colours::grey);
    g.drawRect (bounds, 1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (14.0f);
    g.drawText ("QuorComponent", bounds, juce::Justification::centred, true);
}

void QuorComponent::resized() {}
