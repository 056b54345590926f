/*
 * Groups two panels held by value, so they are built and destroyed with the page. It adds only
 * their layout; the controls belong to the panels.
 */
#pragma once

#include "gui/panels/oscillators/GlideVoicePanel.h"
#include "gui/panels/oscillators/VoicePanPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;

// The "V. CONTROL" page: the voice pans above glide and the voice settings.
// Message thread.
class SynthControls : public juce::Component
{
public:
    SynthControls (juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                   DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~SynthControls() override;

    // The page draws nothing itself, so its parent shows through wherever the two panels leave
    // space.
    void paint (juce::Graphics&) override {}
    void resized() override;

    VoicePanPanel voicePanPanel;
    GlideVoicePanel glideVoicePanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthControls)
};
