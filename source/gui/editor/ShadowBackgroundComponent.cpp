/*
 * Fills the component's whole area with one flat colour on each paint.
 */
#include "gui/editor/ShadowBackgroundComponent.h"

#include "gui/toolkit/Palette.h"

ShadowBackgroundComponent::~ShadowBackgroundComponent() = default;

void ShadowBackgroundComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack);
}
