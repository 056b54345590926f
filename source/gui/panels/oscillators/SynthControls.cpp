#include "gui/panels/oscillators/SynthControls.h"

SynthControls::SynthControls (juce::AudioProcessorValueTreeState&, QuorvaneAudioProcessor&, DragAndDropManager&,
                              SliderCommunicationInterface&)
{
}

SynthControls::~SynthControls() = default;
