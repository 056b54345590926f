#pragma once

// The voice-variance window on a real processor, inside a test editor frame
// laid out as an editor of the given width places it (inset by 2 units).

#include "gui/GuiTestSupport.h"
#include "gui/panels/voicevariance/VoiceVarWindow.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <memory>

namespace voicevartest
{
inline void setRaw (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float rawOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return state.getRawParameterValue (id)->load();
}

using guitest::click;

class VoiceVarFixture : public ::testing::Test
{
protected:
    void build (int editorWidth = 1000)
    {
        window.reset();
        frame = std::make_unique<guitest::TestEditorFrame> (editorWidth);
        window = std::make_unique<VoiceVarWindow> (processor.voiceVarParameters, processor.varPresetManager, manager,
                                                   communication, processor.parameters);
        // As the editor places it: its width and 1.686 × narrower height, inset.
        const auto editorHeight = (int) (editorWidth / 1.686);
        const auto inset = (int) (2 * editorWidth * 0.0055);
        frame->setSize (editorWidth, editorHeight);
        frame->addAndMakeVisible (*window);
        window->setBounds (inset, inset, editorWidth - 2 * inset, editorHeight - 2 * inset);
    }

    void SetUp() override { build(); }

    void TearDown() override
    {
        window.reset();
        runMessages (5);
    }

    // As the editor opens the window.
    void open (std::array<float, 7> switches, int voices)
    {
        window->oscillatorOn = switches;
        window->voiceCount = voices;
        window->resized();
    }

    guitest::ScopedEditorLook look;
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
    std::unique_ptr<guitest::TestEditorFrame> frame;
    std::unique_ptr<VoiceVarWindow> window;
};
} // namespace voicevartest
