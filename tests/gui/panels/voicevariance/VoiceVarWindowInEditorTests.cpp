// The window as the editor builds, places and opens it, and as it follows
// the oscillator switches and the voice count while it is open.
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

TEST_F (VoiceVarWindowInEditor, ReadsTheSwitchesAndTheVoiceCountAtOpeningAndFollowsThemWhileOpen)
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

    // Switched while open: the column and the rows in use follow at once and
    // stay so through a resize of the editor.
    setRaw ("OSC3ON", 1.0f);
    setRaw ("NUMVOICES", 8.0f);
    runMessages (5);
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 1.0f);
    EXPECT_EQ (litRows(), 8);
    editor->setSize (1100, 652);
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 1.0f);
    EXPECT_EQ (litRows(), 8);

    // Switched while closed: the next opening shows it.
    click (window.closeButton);
    EXPECT_FALSE (window.isVisible());
    setRaw ("OSC3ON", 0.0f);
    setRaw ("NUMVOICES", 2.0f);
    click (editor->rightSection.voiceVarianceButton);
    EXPECT_FLOAT_EQ (osc3TitleAlpha(), 0.2f);
    EXPECT_EQ (litRows(), 2);
}

// In a real window, with the editor's own clock running: the host's
// automation from its own thread, a preset and a state switch oscillator 3
// off and on again and take the voice count down to 4 and back to 8 while
// the window is open, at the size the editor opens at and at its minimum.
// Each time the OSC3 column (its title and voice 1's entry) dims or lights,
// the rows in use light and the others dim, on screen, without the window
// being closed and opened again; the other oscillators' columns stay lit.
TEST_F (VoiceVarWindowInEditor, FollowsTheSwitchesAndTheVoiceCountWhoeverChangesThemWhileOpen)
{
    processor->prepareToPlay (processortest::sampleRate, processortest::blockSize);
    guitest::ScopedDesktopWindow desktop (*editor, { 10, 10 });
    auto& window = editor->voiceVarWindow;
    juce::Slider noKnob;

    // Whether the white of a text the editor draws in this component shows.
    const auto textLit = [&] (juce::Component& c)
    {
        const auto picture = editor->createComponentSnapshot (boundsInEditor (*editor, c), true, 1.0f);
        return guitest::countPixels (picture, [] (juce::Colour p) { return p.getBrightness() > 0.6f; }) > 0;
    };
    const auto rowLabelLit = [&] (int voice) { return textLit (window.voiceRows[(size_t) voice - 1]->voiceLabel); };
    const auto osc3 = (size_t) voicevartest::columnOf ("OSC3"), osc4 = osc3 + 1;
    const auto columnLit = [&] (size_t column)
    {
        return textLit (window.columnLabels[column]) && textLit (window.entryOf (0, (int) column));
    };
    const auto columnDark = [&] (size_t column)
    {
        return ! textLit (window.columnLabels[column]) && ! textLit (window.entryOf (0, (int) column));
    };

    struct Step
    {
        const char* id;
        float value;
    };
    const Step steps[] = { { "OSC3ON", 0.0f }, { "NUMVOICES", 4.0f }, { "OSC3ON", 1.0f }, { "NUMVOICES", 8.0f } };

    for (const auto size : { juce::Point<int> { 1173, 700 }, juce::Point<int> { 600, 356 } })
    {
        editor->setSize (size.x, size.y);
        setRaw ("NUMVOICES", 8.0f);
        setRaw ("OSC3ON", 1.0f);
        click (editor->rightSection.voiceVarianceButton);
        ASSERT_TRUE (window.isVisible());
        ASSERT_EQ (litRows(), 8);
        ASSERT_TRUE (columnLit (osc3));

        for (const auto change : { guitest::Change::host, guitest::Change::preset, guitest::Change::state })
        {
            auto voices = 8;
            auto osc3On = true;
            for (const auto& step : steps)
            {
                SCOPED_TRACE (size.toString() + ", " + guitest::describe (change) + ": " + step.id + " to "
                              + juce::String (step.value));
                ASSERT_NO_FATAL_FAILURE (guitest::changeParameter (change, *processor, noKnob, step.id, step.value,
                                                                   [] { runMessages (20); }));
                if (juce::String (step.id) == "NUMVOICES")
                    voices = (int) step.value;
                else
                    osc3On = step.value == 1.0f;

                EXPECT_TRUE (runMessagesUntil ([&] { return litRows() == voices; })) << litRows() << " rows lit";
                EXPECT_TRUE (runMessagesUntil ([&] { return osc3On ? columnLit (osc3) : columnDark (osc3); }))
                    << "OSC3 " << (osc3On ? "lit" : "dimmed");
                EXPECT_TRUE (window.isVisible());
                EXPECT_TRUE (columnLit (osc4));
                EXPECT_TRUE (rowLabelLit (4));
                EXPECT_EQ (rowLabelLit (5), voices == 8);
            }
        }

        click (window.closeButton);
    }
    processor->releaseResources();
}
