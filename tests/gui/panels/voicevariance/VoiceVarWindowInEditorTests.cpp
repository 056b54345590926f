// The window as the editor builds, places and opens it.
#include "VoiceVarTestSupport.h"
#include "gui/editor/EditorTestSupport.h"

using namespace editortest;

using voicevartest::click;

namespace
{
class VoiceVarWindowInEditor : public EditorFixture
{
protected:
    void setRaw (const juce::String& id, float value) { voicevartest::setRaw (processor->parameters, id, value); }

    float osc3TitleAlpha() { return editor->voiceVarWindow.columnLabels[5].getAlpha(); }
};
} // namespace

TEST_F (VoiceVarWindowInEditor, ShowsTheSwitchesAndVoiceCountAsTheyWereWhenItOpened)
{
    auto& window = editor->voiceVarWindow;
    EXPECT_FALSE (window.isVisible());
    EXPECT_TRUE (window.presetBar.isVariation);

    editor->setSize (1000, 593);
    EXPECT_EQ (window.getPosition(), juce::Point<int> (11, 11));

    setRaw ("OSC3ON", 0.0f);
    setRaw ("NUMVOICES", 3.0f);
    click (editor->rightSection.voiceVarianceButton);
    ASSERT_TRUE (window.isVisible());
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 0.2f);
    EXPECT_FLOAT_EQ (window.voiceRows[2]->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (window.voiceRows[3]->getAlpha(), 0.2f);

    // Switched while open: unchanged until the window is opened again, also
    // through a resize of the editor.
    setRaw ("OSC3ON", 1.0f);
    setRaw ("NUMVOICES", 8.0f);
    editor->setSize (1100, 652);
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 0.2f);
    EXPECT_FLOAT_EQ (window.voiceRows[3]->getAlpha(), 0.2f);

    click (window.closeButton);
    EXPECT_FALSE (window.isVisible());
    click (editor->rightSection.voiceVarianceButton);
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (window.voiceRows[7]->getAlpha(), 1.0f);
}
