/*
 * Turns the chorus's parameter ids into the description its base class is built from, and adds no
 * behaviour of its own.
 */
#include "gui/panels/effects/ChorusComponent.h"

// The braces fill the description by position: mix id and caption, low pass, high pass, feedback,
// then each oscillator as shape, frequency, depth and phase. Both oscillators must keep that
// order, since swapped strings would still compile.
ChorusComponent::ChorusComponent (juce::AudioProcessorValueTreeState& state, juce::String mixId,
                                  juce::String lowPassId, juce::String highPassId, juce::String feedbackId,
                                  juce::String osc1ShapeId, juce::String osc1FreqId, juce::String osc1DepthId,
                                  juce::String osc1PhaseId, juce::String osc2ShapeId, juce::String osc2FreqId,
                                  juce::String osc2DepthId, juce::String osc2PhaseId, DragAndDropManager& manager,
                                  ModMatrixInterface& matrix, SliderCommunicationInterface& communication)
    : ModulatedDelayComponent (state,
                               { mixId, "MIX", lowPassId, highPassId, feedbackId,
                                 { { { osc1ShapeId, osc1FreqId, osc1DepthId, osc1PhaseId },
                                     { osc2ShapeId, osc2FreqId, osc2DepthId, osc2PhaseId } } } },
                               "CHORUS", manager, matrix, communication)
{
}

ChorusComponent::~ChorusComponent() = default;
