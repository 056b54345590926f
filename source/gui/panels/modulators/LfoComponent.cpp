#include "gui/panels/modulators/LfoComponent.h"

LfoComponent::LfoComponent (QuorvaneAudioProcessor&, juce::AudioProcessorValueTreeState&, juce::String, juce::String,
                            juce::String, juce::String, juce::String, juce::String, juce::String, juce::String,
                            juce::String, DragAndDropManager, ModMatrixInterface&, SliderCommunicationInterface&)
{
}

LfoComponent::~LfoComponent() = default;
