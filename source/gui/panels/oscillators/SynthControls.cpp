/*
 * Builds the two voice panels from the same parameters and the processor's modulation matrix, then
 * stacks them, leaving a strip free at the bottom.
 */
#include "gui/panels/oscillators/SynthControls.h"

#include "gui/toolkit/EditorContext.h"
#include "processor/QuorvaneAudioProcessor.h"

SynthControls::SynthControls (juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                              DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication)
    : voicePanPanel (parameters, dragAndDropManager, processor.modMatrixInterface, communication),
      glideVoicePanel (parameters, dragAndDropManager, processor.modMatrixInterface, communication)
{
    addAndMakeVisible (voicePanPanel);
    addAndMakeVisible (glideVoicePanel);
}

SynthControls::~SynthControls() = default;

void SynthControls::resized()
{
    const auto g = EditorContext::scaleOf (*this).unit;
    const auto w = getWidth();
    const auto h = getHeight();
    // Each height is capped by what is left, so none turns negative. With h = 401 and g = 10 the
    // pans get 200, the strip 30 and the glide panel 171.
    const auto top = juce::jmin (h, (int) (0.5f * (float) h));
    voicePanPanel.setBounds (0, 0, w, top);
    const auto bottom = juce::jmin (h - top, (int) (3.0f * g));
    glideVoicePanel.setBounds (0, top, w, h - top - bottom);
}
