#include "gui/panels/modulators/FilterPanel.h"

FilterPanel::FilterPanel (juce::AudioProcessorValueTreeState&, GlobalSizer&, DragAndDropManager&, ModMatrixInterface&,
                          SliderCommunicationInterface&, QuorvaneAudioProcessor&)
{
}

FilterPanel::~FilterPanel() = default;
