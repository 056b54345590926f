#pragma once

#include "gui/presets/PresetComponent.h"
#include "gui/presets/SaveButtonLAF.h"
#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <functional>

class DragAndDropManager;
class PresetManager;
class SliderCommunicationInterface;

// The voice-variance overlay: the per-voice offsets of all eight voices, their
// randomisers, the two envelope slop knobs and a voice-variation preset bar.
// The editor writes the oscillator switches and the voice count before it
// shows the window, and installs closeHook (CLOSE) and presetLoadedHook (a
// preset chosen in the bar). Until its own window replaces it, it shows as a
// framed placeholder with its preset bar and CLOSE.
class VoiceVarWindow : public QuorComponent
{
public:
    VoiceVarWindow (juce::AudioProcessorValueTreeState& voiceVarParameters, PresetManager& presetManager,
                    DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication,
                    juce::AudioProcessorValueTreeState& parameters);
    ~VoiceVarWindow() override;

    void resized() override;

    // The raw values of OSC1ON … OSC7ON and of NUMVOICES (truncated) when the
    // window was last opened.
    std::array<float, 7> oscillatorOn { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    int voiceCount = 8;

    PresetComponent presetBar;
    std::function<void()> closeHook;
    std::function<void (juce::String)> presetLoadedHook;
    juce::TextButton closeButton;

private:
    SaveButtonLAF buttonLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceVarWindow)
};
