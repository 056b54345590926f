#pragma once

#include "gui/toolkit/QuorComponent.h"
#include "gui/presets/SaveButtonLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The "SETTINGS" page: synth speed, scope and free-oscillator switches, the
// CREDITS button and the version the editor writes in. Until its own panel
// replaces it, it shows as a framed placeholder with CREDITS and the version.
class SettingsPanel : public QuorComponent
{
public:
    SettingsPanel (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                   DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~SettingsPanel() override;

    void resized() override;

    // Its owner writes the version here once, without notification.
    juce::Label versionLabel;
    juce::TextButton creditsButton;

    // Called, when set, on every click of CREDITS.
    std::function<void()> onCreditsClicked;

private:
    SaveButtonLAF creditsButtonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
