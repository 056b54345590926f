/*
 * Holds the parameter state for derived panels and by default draws and arranges nothing.
 */
#include "gui/toolkit/EffectComponent.h"

EffectComponent::EffectComponent (juce::AudioProcessorValueTreeState& state) : parameters (state) {}

EffectComponent::~EffectComponent() = default;

void EffectComponent::paint (juce::Graphics&) {}

void EffectComponent::resized() {}
