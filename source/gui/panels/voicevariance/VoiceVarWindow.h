#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/toolkit/PolledSliderAttachment.h"
#include "gui/panels/voicevariance/ClearButton.h"
#include "gui/panels/voicevariance/RandomButton.h"
#include "gui/panels/voicevariance/VoiceVarBar.h"
#include "gui/panels/voicevariance/VoiceVarComponent.h"
#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/panels/voicevariance/VoiceVarValueColumns.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/SaveButtonLAF.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSlider.h"
#include "gui/toolkit/TavrinSliderAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class DragAndDropManager;
class PresetManager;
class SliderCommunicationInterface;

// The voice-variance overlay: the per-voice offsets of all eight voices (one
// row per voice, one column per offset), for each column a randomise and a
// clear button and the spread and limit of its random draw, a "RANDOMIZE ALL",
// the two envelope slop knobs and a voice-variation preset bar. Everything
// here only sets parameter values through the bars' attachments, so a
// randomised voice is an ordinary, automatable, saved setting.
//
// The editor builds it hidden, has it read the oscillator switches and the
// voice count when it opens it and installs closeHook and presetLoadedHook.
// The oscillator columns and the rows in use follow the switches and the
// voice count whoever changes them while the window is open (the host, a
// preset, a state): one listener hears the change on that thread and the
// editor's clock hands it over. Message thread otherwise.
class VoiceVarWindow : public juce::Component, private EditorAsyncUpdater
{
public:
    static constexpr int numColumns = 18;
    static constexpr int numVoices = 8;

    VoiceVarWindow (juce::AudioProcessorValueTreeState& voiceVarParameters, PresetManager& presetManager,
                    DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication,
                    juce::AudioProcessorValueTreeState& parameters);
    ~VoiceVarWindow() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // One offset drawn from a Cauchy distribution of this spread around 0,
    // clamped to lower..upper; a spread that is not positive gives upper.
    float drawRandomOffset (float lower, float upper, float spread) const;

    // Column 0 to 17, in display order. Every voice is set, also those above
    // the current voice count; envelope columns are never made negative.
    void randomizeColumn (int column, float spread, float limit);
    void clearColumn (int column);
    // Each column once, with its own spread and limit bars.
    void randomizeAll();

    // The column's entry bar in a voice's row (voice 0 to 7).
    VoiceVarBar& entryOf (int voice, int column);

    // The raw values of OSC1ON … OSC7ON and of NUMVOICES (truncated) as last
    // read; all on and eight voices until then.
    std::array<float, 7> oscillatorOn { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    int voiceCount = numVoices;

    // Reads oscillatorOn and voiceCount from the main state as they are now;
    // the next layout shows them.
    void readSwitchesAndVoiceCount();

    // Where each draw takes its seed: the system's random device, or the
    // toolkit's fallback where it has none. Tests put their own here.
    std::function<std::uint32_t()> randomDevice;

    PresetComponent presetBar;
    std::function<void()> closeHook;
    std::function<void (juce::String)> presetLoadedHook;
    VoiceVarEntryLAF entryLook;
    SaveButtonLAF buttonLook;
    juce::TextButton randomizeAllButton { "RANDOMIZE ALL" };
    std::array<std::unique_ptr<VoiceVarComponent>, numVoices> voiceRows;
    juce::TextButton closeButton;
    TavrinSlider adsrSlopKnob, filterAdsrSlopKnob;
    juce::Label adsrSlopLabel { "ADSR SLOP", "ADSR SLOP" }, filterAdsrSlopLabel { "FILTER ADSR SLOP", "FILTER ADSR SLOP" };
    std::array<std::unique_ptr<TavrinSliderAttachment>, 2> slopAttachments;
    std::array<RandomButton, numColumns> randomButtons;
    std::array<ClearButton, numColumns> clearButtons;
    std::array<VoiceVarBar, numColumns> distroBars, limitBars;
    juce::Label distroHeader { "RANDOM STD. DEV", "RANDOM STD. DEV" }, limitHeader { "RANDOM LIMIT", "RANDOM LIMIT" };
    std::array<juce::Label, numColumns> columnLabels;
    std::array<std::unique_ptr<PolledSliderAttachment>, numColumns> distroAttachments,
        limitAttachments;
    // Last, so it lets go of the bars before they go.
    VoiceVarValueColumns valueColumns;

private:
    void randomizeColumnFromItsBars (int column);
    void handleAsyncUpdate() override;
    // The oscillator columns of the window and of every row at full strength
    // where their switch is on, dimmed where it is off.
    void showOscillatorsInUse();
    // Voice rows 1 to voiceCount at full strength, the others dimmed.
    void showVoicesInUse();

    juce::AudioProcessorValueTreeState& mainParameters;
    // Hears the seven switches and the voice count; it only asks for an update.
    TavrinParamListener patchListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceVarWindow)
};
