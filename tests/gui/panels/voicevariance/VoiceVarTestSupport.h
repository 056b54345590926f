#pragma once

// The voice-variance window on a real processor, inside a test editor frame
// laid out as an editor of the given width places it (inset by 2 units).

#include "gui/GuiTestSupport.h"
#include "gui/panels/voicevariance/VoiceVarWindow.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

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

// A column's place in the window, from its title.
inline int columnOf (const juce::String& title)
{
    static const juce::StringArray titles { "DETUNE", "CUTOFF", "RESONANCE", "OSC1", "OSC2", "OSC3", "OSC4", "OSC5", "OSC6",
                                            "OSC7", "AMP A", "AMP D", "AMP S", "AMP R", "FIL A", "FIL D", "FIL S", "FIL R" };
    return titles.indexOf (title);
}

// The value box the framework lays over a bar slider.
inline juce::Label& valueBoxOf (juce::Slider& bar)
{
    for (auto* child : bar.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return *box;
    throw std::logic_error ("a bar without its value box");
}

// What a component's paint puts on the screen as text, read back from the
// glyphs it draws: the characters left to right, the smallest font height
// and narrowest horizontal scale they were drawn at, and whether every glyph
// lies inside the component.
struct ShownText
{
    juce::String text;
    float smallestHeight = 0.0f;
    float narrowestScale = 1.0f;
    bool inside = true;
};

inline ShownText shownText (juce::Component& component)
{
    struct Glyph
    {
        int number;
        juce::Font font;
        juce::AffineTransform transform;
    };
    struct RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void drawGlyph (int glyph, const juce::AffineTransform& transform) override
        {
            glyphs.push_back ({ glyph, getFont(), transform });
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, transform);
        }
        std::vector<Glyph> glyphs;
    };

    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    RecordingContext context (image);
    {
        juce::Graphics g (context);
        component.paintEntireComponent (g, false);
    }

    ShownText shown;
    if (context.glyphs.empty())
        return shown;
    shown.smallestHeight = std::numeric_limits<float>::max();
    const juce::String characters ("0123456789.-+");
    for (const auto& glyph : context.glyphs)
    {
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        glyph.font.getGlyphPositions (characters, numbers, offsets);
        const auto index = numbers.indexOf (glyph.number);
        shown.text << (index >= 0 ? juce::String::charToString (characters[index]) : juce::String ("?"));
        shown.smallestHeight = std::min (shown.smallestHeight, glyph.font.getHeight());
        shown.narrowestScale = std::min (shown.narrowestScale, glyph.font.getHorizontalScale() * glyph.transform.mat00);

        const auto left = glyph.transform.getTranslationX();
        const auto right = left + (index >= 0 ? offsets[index + 1] - offsets[index] : 0.0f) * glyph.transform.mat00;
        shown.inside = shown.inside && left >= 0.0f && right <= (float) component.getWidth();
    }
    return shown;
}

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
