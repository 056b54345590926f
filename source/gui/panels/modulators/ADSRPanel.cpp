#include "gui/panels/modulators/ADSRPanel.h"

ADSRPanel::ADSRPanel (juce::String, juce::AudioProcessorValueTreeState&, QuorvaneAudioProcessor&, juce::String,
                      juce::String, juce::String, juce::String, juce::String, DragAndDropManager, ModMatrixInterface&,
                      SliderCommunicationInterface&)
{
}

ADSRPanel::~ADSRPanel() = default;

void ADSRPanel::setShape (int shape)
{
    display.setShape (shape);
}
