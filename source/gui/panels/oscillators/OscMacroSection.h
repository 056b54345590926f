#pragma once

#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The "OSC MACRO" page: the macros that steer all seven oscillators at once.
// Until its own panel replaces it, it shows as a framed placeholder.
class OscMacroSection : public QuorComponent
{
public:
    OscMacroSection (juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor, GlobalSizer& sizer,
                     DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~OscMacroSection() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscMacroSection)
};
