#include "gui/panels/oscillators/OscPanel.h"

OscPanel::OscPanel (juce::AudioProcessorValueTreeState&, ModMatrixInterface&, GlobalSizer&, DragAndDropManager&,
                    SliderCommunicationInterface&)
{
}

OscPanel::~OscPanel() = default;
