#pragma once

#include "gui/panels/effects/ModulatedDelayComponent.h"

// The flutter's editor: "DEPTH" (its total depth), the filter band, "FDBK"
// and the two modulation oscillators. The flutter's mix and its third and
// fourth oscillators have no control here.
class FlutterComponent : public ModulatedDelayComponent
{
public:
    FlutterComponent (juce::AudioProcessorValueTreeState& parameters, juce::String lowPassId, juce::String highPassId,
                      juce::String feedbackId, juce::String osc1ShapeId, juce::String osc1FreqId,
                      juce::String osc1DepthId, juce::String osc1PhaseId, juce::String osc2ShapeId,
                      juce::String osc2FreqId, juce::String osc2DepthId, juce::String osc2PhaseId,
                      juce::String totalDepthId, DragAndDropManager& manager, ModMatrixInterface& matrix,
                      SliderCommunicationInterface& communication);
    ~FlutterComponent() override;
};
