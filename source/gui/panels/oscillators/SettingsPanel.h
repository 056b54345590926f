#pragma once

#include "gui/presets/SaveButtonLAF.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinSlider.h"
#include "gui/toolkit/TavrinSliderAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The "SETTINGS" page: synth speed, the scope and free-oscillator switches,
// the CREDITS button and the version the editor writes in. The knob and the
// switches follow their parameters themselves. Message thread.
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                   DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~SettingsPanel() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    TavrinSlider speedKnob;
    juce::Label speedLabel { "SYNTH SPEED", "SYNTH SPEED" }, lowLabel { "LOW", "LOW" },
        extremeLabel { "EXTREME", "EXTREME" }, scopeLabel { "SCOPE ON", "SCOPE ON" }, freeOscLabel { "FREE OSC", "FREE OSC" };
    // Its owner writes the version here once, without notification.
    juce::Label versionLabel;
    QuorToggleButton scopeToggle, freeOscToggle;
    std::unique_ptr<TavrinSliderAttachment> speedAttachment;
    juce::TextButton creditsButton { "CREDITS" };

    // Called, when set, on every click of CREDITS.
    std::function<void()> onCreditsClicked;

private:
    SaveButtonLAF creditsButtonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
