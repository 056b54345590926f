#include "gui/panels/effects/FXPanel.h"

#include "gui/toolkit/EditorContext.h"

FXPanel::FXPanel (juce::AudioProcessorValueTreeState&, EffectChain&, DragAndDropManager, ModMatrixInterface&,
                  SliderCommunicationInterface&)
{
}

FXPanel::~FXPanel() = default;

void FXPanel::resized()
{
    frameRight = (int) ((float) getWidth() - EditorContext::scaleOf (*this).unit);
}
