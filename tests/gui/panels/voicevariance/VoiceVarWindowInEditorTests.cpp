// The window as the editor builds, places and opens it, and as it follows
// the voice count while it is open.
#include "VoiceVarTestSupport.h"
#include "gui/ParameterChangeSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "processor/ProcessorTestSupport.h"

using namespace editortest;

using voicevartest::click;

namespace
{
class VoiceVarWindowInEditor : public EditorFixture
{
protected:
    void setRaw (const juce::String& id, float value) { voicevartest::setRaw (processor->parameters, id, value); }

    float osc3TitleAlpha() { return editor->voiceVarWindow.columnLabels[5].getAlpha(); }

    // How many voice rows are drawn at full strength, counted from the top;
    // -1 where a lit row follows a dimmed one.
    int litRows()
    {
        auto lit = 0;
        for (auto& row : editor->voiceVarWindow.voiceRows)
        {
            if (row->getAlpha() < 1.0f)
                break;
            ++lit;
        }
        for (auto v = (size_t) lit; v < VoiceVarWindow::numVoices; ++v)
            if (editor->voiceVarWindow.voiceRows[v]->getAlpha() >= 1.0f)
                return -1;
        return lit;
    }
};
} // namespace

TEST_F (VoiceVarWindowInEditor, ShowsTheSwitchesAsTheyWereWhenItOpenedAndTheVoiceCountAsItIs)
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
    EXPECT_EQ (litRows(), 3);

    // Switched while open: the switches show as they were until the window
    // is opened again, also through a resize of the editor; the rows in use
    // follow the count at once.
    setRaw ("OSC3ON", 1.0f);
    setRaw ("NUMVOICES", 8.0f);
    runMessages (5);
    EXPECT_EQ (litRows(), 8);
    editor->setSize (1100, 652);
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 0.2f);
    EXPECT_EQ (litRows(), 8);

    click (window.closeButton);
    EXPECT_FALSE (window.isVisible());
    click (editor->rightSection.voiceVarianceButton);
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 1.0f);
    EXPECT_EQ (litRows(), 8);
}

// In a real window, with the editor's own clock running: the host's
// automation from its own thread, a preset and a state take the voice count
// down to 4 and back to 8 while the window is open, at the size the editor
// opens at and at its minimum. Each time the rows in use light and the others
// dim, on screen too, without the window being closed and opened again.
TEST_F (VoiceVarWindowInEditor, FollowsTheVoiceCountWhoeverChangesItWhileOpen)
{
    processor->prepareToPlay (processortest::sampleRate, processortest::blockSize);
    guitest::ScopedDesktopWindow desktop (*editor, { 10, 10 });
    auto& window = editor->voiceVarWindow;
    juce::Slider noKnob;

    // The white of a row's "VOICE n" as the editor draws it.
    const auto rowLabelLit = [&] (int voice)
    {
        auto& label = window.voiceRows[(size_t) voice - 1]->voiceLabel;
        const auto picture = editor->createComponentSnapshot (boundsInEditor (*editor, label), true, 1.0f);
        return guitest::countPixels (picture, [] (juce::Colour c) { return c.getBrightness() > 0.6f; }) > 0;
    };

    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 356 } })
    {
        editor->setSize (size.x, size.y);
        setRaw ("NUMVOICES", 8.0f);
        click (editor->rightSection.voiceVarianceButton);
        ASSERT_TRUE (window.isVisible());
        ASSERT_EQ (litRows(), 8);

        for (const auto change : { guitest::Change::host, guitest::Change::preset, guitest::Change::state })
            for (const auto count : { 4, 8 })
            {
                SCOPED_TRACE (size.toString() + ", " + guitest::describe (change) + " to " + juce::String (count));
                ASSERT_NO_FATAL_FAILURE (guitest::changeParameter (change, *processor, noKnob, "NUMVOICES", (float) count,
                                                                   [] { runMessages (20); }));
                EXPECT_TRUE (runMessagesUntil ([&] { return litRows() == count; }, 5000)) << litRows() << " rows lit";
                EXPECT_TRUE (window.isVisible());
                EXPECT_TRUE (rowLabelLit (4));
                EXPECT_EQ (rowLabelLit (5), count == 8);
            }

        click (window.closeButton);
    }
    processor->releaseResources();
}
