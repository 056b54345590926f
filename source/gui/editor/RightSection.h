#pragma once

#include "gui/editor/Console.h"
#include "gui/editor/OutputGainComponent.h"
#include "gui/editor/RightBottomSection.h"
#include "gui/editor/Scope.h"
#include "gui/toolkit/QuorSection.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/SaveButtonLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The editor's right column: the oscilloscope (with corner marks), the output
// level view, the read-out console, the "SLOP" knob, the voice-variation
// preset list, the "VOICE VARIANCE" button and the main preset bar, above the
// modulator area (RightBottomSection). It passes its children's requests (a
// shape menu, a source drag, the browser, the voice-variance window, a preset
// chosen) to the callbacks the editor installs; a callback not installed does
// nothing. "SAVE" on the main bar posts the read-out "SAVED"; a preset either
// bar could not load is reported in the console. Message thread.
class RightSection : public QuorSection
{
public:
    RightSection (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                  DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~RightSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // A preset that did not load, for whichever view tried it: the console
    // says "NOT LOADED: name" (the bar that tried it says so itself).
    void reportPresetNotLoaded (const juce::String& name);

    GlobalSizer& globalSizer;

    // Installed by the editor.
    std::function<void()> onVoiceVarianceClicked;
    std::function<void (const juce::String&)> onPresetNameChosen;
    std::function<void()> showLfoMenu1, showLfoMenu2, showLfoMenu3, showAdsrMenu1, showAdsrMenu2, showAdsrMenu3;
    std::function<void()> onPatchesClicked;
    std::function<void (juce::String)> onVoiceVarPresetChanged;

    PresetComponent mainPresetBar;
    std::function<void (juce::Point<int>)> onModulationDragStarted;
    RightBottomSection rightBottomSection;
    Scope scope;
    OutputGainComponent outputGain;
    PresetComponent variationPresetBar;
    std::unique_ptr<Console> console;
    juce::Rectangle<int> scopeArea;
    TavrinSliderWithMatrix slopKnob;
    juce::Label slopLabel { "SLOP", "SLOP" };
    std::unique_ptr<TavrinSliderAttachment> slopAttachment;
    juce::TextButton voiceVarianceButton { "VOICE VARIANCE", "VOICE VARIANCE" };

private:
    SaveButtonLAF voiceVarianceLookAndFeel;
    QuorvaneAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightSection)
};
