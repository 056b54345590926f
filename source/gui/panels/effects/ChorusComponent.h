/*
 * Declares a thin subclass that differs from its base only in what its constructor passes on.
 */
#pragma once

#include "gui/panels/effects/ModulatedDelayComponent.h"

// The chorus's editor: "MIX", the filter band, "FDBK" and the two
// modulation oscillators.
class ChorusComponent : public ModulatedDelayComponent
{
public:
    // The twelve ids share one type, so the compiler cannot notice two in the wrong order; low
    // pass comes before high pass, and oscillator 1's four before oscillator 2's.
    ChorusComponent (juce::AudioProcessorValueTreeState& parameters, juce::String mixId, juce::String lowPassId,
                     juce::String highPassId, juce::String feedbackId, juce::String osc1ShapeId,
                     juce::String osc1FreqId, juce::String osc1DepthId, juce::String osc1PhaseId,
                     juce::String osc2ShapeId, juce::String osc2FreqId, juce::String osc2DepthId,
                     juce::String osc2PhaseId, DragAndDropManager& manager, ModMatrixInterface& matrix,
                     SliderCommunicationInterface& communication);
    ~ChorusComponent() override;
};
