/*
 * Hands the flutter's parameter ids and its two captions to ModulatedDelayComponent, which is
 * given everything the editor needs; no behaviour is added here.
 */
#include "gui/panels/effects/FlutterComponent.h"

// The total depth id arrives last but goes first in the braces, paired with its "DEPTH" caption.
// The ids are all plain strings, so a swapped pair would still compile and tie a control to the
// wrong parameter.
FlutterComponent::FlutterComponent (juce::AudioProcessorValueTreeState& state, juce::String lowPassId,
                                    juce::String highPassId, juce::String feedbackId, juce::String osc1ShapeId,
                                    juce::String osc1FreqId, juce::String osc1DepthId, juce::String osc1PhaseId,
                                    juce::String osc2ShapeId, juce::String osc2FreqId, juce::String osc2DepthId,
                                    juce::String osc2PhaseId, juce::String totalDepthId, DragAndDropManager& manager,
                                    ModMatrixInterface& matrix, SliderCommunicationInterface& communication)
    : ModulatedDelayComponent (state,
                               { totalDepthId, "DEPTH", lowPassId, highPassId, feedbackId,
                                 { { { osc1ShapeId, osc1FreqId, osc1DepthId, osc1PhaseId },
                                     { osc2ShapeId, osc2FreqId, osc2DepthId, osc2PhaseId } } } },
                               "FLUTTER", manager, matrix, communication)
{
}

FlutterComponent::~FlutterComponent() = default;
