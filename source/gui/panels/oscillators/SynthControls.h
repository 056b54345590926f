#pragma once

#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;

// The "V. CONTROL" page: the voice pans above glide and the voice settings.
// Until its own panel replaces it, it shows as a framed placeholder.
class SynthControls : public QuorComponent
{
public:
    SynthControls (juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                   DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~SynthControls() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthControls)
};
