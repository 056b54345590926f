// The voice-variance window as a musician opens it, at the editor's default
// and minimum sizes, with values of every width in its bars.
#include "VoiceVarTestSupport.h"
#include "gui/editor/EditorTestSupport.h"

namespace
{
class VoiceVarWindowScreenshots : public editortest::EditorFixture
{
protected:
    // Returns what the editor shows, written as name.png.
    juce::Image showAt (int width, int height, const juce::String& name)
    {
        struct Setting
        {
            const char* id;
            float value;
        };
        const Setting settings[] = { { "V1MASTERDETUNE", -53.456f }, { "V2MASTERDETUNE", -0.213f }, { "V1CUTOFF", -2000.0f },
                                     { "V2CUTOFF", 37.0f }, { "V3RESO", -1.5f }, { "V1OSC1DETUNE", -100.0f },
                                     { "V1ATTACK", 0.7f }, { "V2SUSTAIN", -9.99f }, { "RANDOMOSC1MINMAX", 100.0f },
                                     { "RANDAMPADISTRO", 12.0f } };
        for (const auto& s : settings)
            voicevartest::setRaw (processor->voiceVarParameters, s.id, s.value);

        editor->setSize (width, height);
        guitest::click (editor->rightSection.voiceVarianceButton);
        runMessages (100);
        EXPECT_TRUE (editor->voiceVarWindow.isVisible());
        const auto image = guitest::snapshot (*editor);
        guitest::saveScreenshot (image, name);
        return image;
    }

    // What the editor shows while voice 1's detune (-53.456) is typed over:
    // its bar widens over its neighbours.
    juce::Image showTyping()
    {
        auto& box = voicevartest::valueBoxOf (editor->voiceVarWindow.entryOf (0, 0));
        box.showEditor();
        runMessages (5);
        EXPECT_TRUE (box.isBeingEdited());
        const auto image = guitest::snapshot (*editor);
        box.hideEditor (true);
        return image;
    }
};
} // namespace

TEST_F (VoiceVarWindowScreenshots, DefaultSize)
{
    showAt (guitest::defaultEditorWidth, 696, "voice-variance-default");
    guitest::saveScreenshot (showTyping(), "voice-variance-default-typing");
}

TEST_F (VoiceVarWindowScreenshots, MinimumSize)
{
    // The same pixels three times larger, for a reader to see what the small
    // value boxes really show.
    const auto saveZoomed = [] (const juce::Image& image, const juce::String& name)
    {
        juce::Image zoomed (juce::Image::ARGB, image.getWidth() * 3, image.getHeight() * 3, true);
        {
            juce::Graphics g (zoomed);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageTransformed (image, juce::AffineTransform::scale (3.0f));
        }
        guitest::saveScreenshot (zoomed, name);
    };
    saveZoomed (showAt (600, 356, "voice-variance-minimum"), "voice-variance-minimum-x3");

    saveZoomed (showTyping(), "voice-variance-minimum-typing-x3");
}
