#include "gui/panels/effects/FXPanel.h"

#include "gui/toolkit/GuiScale.h"

FXPanel::FXPanel (juce::AudioProcessorValueTreeState&, EffectChain&, DragAndDropManager, ModMatrixInterface&,
                  SliderCommunicationInterface&)
{
}

FXPanel::~FXPanel() = default;

void FXPanel::resized()
{
    frameRight = (int) ((float) getWidth() - globalSize);
}
