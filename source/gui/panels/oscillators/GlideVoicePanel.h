#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/oscillators/GlideComponent.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <memory>
#include <vector>

// The voice settings: glide on the left; voice count, legato, unison and the
// pitch-bend range on the right. The voice count is a button that opens a
// menu of 1 to 8 (without a modal loop) and shows the current count, whoever
// set it: the count's listener runs on the thread that changed it and hands
// the text to the message thread. Message thread otherwise.
class GlideVoicePanel : public juce::Component, private EditorAsyncUpdater
{
public:
    GlideVoicePanel (juce::AudioProcessorValueTreeState& parameters, DragAndDropManager dragAndDropManager,
                     ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication);
    ~GlideVoicePanel() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    // The row heights of the voice column squeezed into the height available
    // (gaps excluded): unchanged when they fit, else the spacer rows shrink
    // first, to half their height, then the other rows alike, and only in a
    // panel too low for the spacers' halves alone every row alike.
    static std::vector<float> fitRows (std::vector<float> heights, std::initializer_list<size_t> spacers,
                                       float available);

    // The menu the voice-count button opens; the button's click shows it.
    juce::PopupMenu buildVoiceMenu() const;
    // What choosing entry k (1 to 8) does.
    void chooseVoiceCount (int count);

    juce::AudioProcessorValueTreeState& parameters;
    GlideComponent glideComponent;
    juce::TextButton voiceCountButton;
    TavrinSliderWithMatrix pitchBendKnob;
    juce::Label pitchBendLabel { "PITCHBEND RANGE", "PITCHBEND RANGE" };
    std::unique_ptr<TavrinSliderAttachment> pitchBendAttachment;
    juce::Label voicesLabel { "NUMBER OF VOICES", "NUMBER OF VOICES" }, unisonLabel { "UNISON VOICES", "UNISON VOICES" },
        legatoLabel { "LEGATO", "LEGATO" };
    QuorToggleButton legatoToggle, unisonToggle;

private:
    void handleAsyncUpdate() override;
    void flipOnClick (QuorToggleButton&, const juce::String& parameterId);

    TavrinParamListener voiceCountListener;
    std::atomic<float> voiceCount { 8.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlideVoicePanel)
};
