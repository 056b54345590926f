#pragma once

#include "gui/toolkit/DragAndDropManager.h"
#include "gui/panels/modulators/LfoSelectButton.h"
#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;

// One LFO's page of the modulator area: its shape picture (a click asks the
// owner for the shape menu), rate, phase and switches. Until its own panel
// replaces it, it shows as a framed placeholder whose shape button keeps the
// shape the editor gives it.
class LfoComponent : public QuorComponent
{
public:
    LfoComponent (QuorvaneAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameters, juce::String lfoName,
                  juce::String retriggerId, juce::String waveTypeId, juce::String freqId, juce::String syncMultId,
                  juce::String ampId, juce::String phaseId, juce::String syncId, juce::String globalId,
                  DragAndDropManager dragAndDropManager, ModMatrixInterface& matrixInterface,
                  SliderCommunicationInterface& communication);
    ~LfoComponent() override;

    std::function<void()> onShapeMenuRequested;
    LfoSelectButton shapeButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoComponent)
};
