#pragma once

#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class EffectChain;
class ModMatrixInterface;
class SliderCommunicationInterface;

// The effects page below the left section's pages: the reorderable list of
// the six effects and the editor of the chosen one, in a frame whose right
// edge the left section lines its own frame up with. Until its own panel
// replaces it, it shows as a framed placeholder.
class FXPanel : public QuorComponent
{
public:
    FXPanel (juce::AudioProcessorValueTreeState& parameters, EffectChain& effectChain, DragAndDropManager dragAndDropManager,
             ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication);
    ~FXPanel() override;

    void resized() override;

    // The right edge of the panel's frame in its own coordinates, stored by
    // every layout: one size unit in from the right.
    int frameRight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXPanel)
};
