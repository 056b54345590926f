// The effect filter's editor: the type button writes the type and reads its
// name back, and the curve follows the parameters and the knobs' live values.
#include "EffectPanelTestSupport.h"

using namespace fxtest;

namespace
{
// Binds the effect filter's editor to a real processor and checks two paths through it. A chosen
// type goes from the button into the parameter and comes back as the button's text; a cutoff goes
// from the knob's live value into the drawn curve. Updates arrive through the message queue, so
// tests pump messages until the expected state shows. Members are built in declaration order: the
// processor comes before the manager and editor that refer to it, and goes after them.
class FxFilterTest : public ::testing::Test
{
protected:
    FxFilterTest()
    {
        holdAt (frame, editor, 600, 500);
    }

    guitest::ScopedEditorLook look;
    guitest::TestEditorFrame frame { 1000 };
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
    FxFilterComponent editor { processor.parameters, "FXFILTERTYPE", "FXFILTERFREQ", "FXFILTERRES", "FXFILTEROVERDRIVE",
                               "FXFILTERMIX", manager, processor.modMatrixInterface, communication };
};
} // namespace

TEST_F (FxFilterTest, ChoosingATypeWritesItAndTheButtonNamesIt)
{
    EXPECT_EQ (editor.getTitle(), "FILTER");
    for (auto* label : { &editor.freqLabel, &editor.resLabel, &editor.mixLabel, &editor.overdriveLabel })
        EXPECT_TRUE (label->isVisible()) << label->getText();
    EXPECT_EQ (editor.filterSelectButton.getButtonText(), "Ladder-LP2");

    editor.filterSelectButton.setFilterType (5); // the menu's "HP2"
    // The parameter holds the type as a proportion from 0 to 1, so type 5 reads back as 0.5.
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("FXFILTERTYPE")->getValue(), 0.5f);
    EXPECT_TRUE (runMessagesUntil ([this] { return editor.filterSelectButton.getButtonText() == "Ladder-HP2"; }));
    EXPECT_EQ (editor.filterType.load(), 5);

    // Automation shows its type without writing it back.
    knobtest::HostRecorder host (*processor.parameters.getParameter ("FXFILTERTYPE"));
    // The recorder was attached after the menu choice above, so it hears this change alone. If the
    // button wrote the type back, a second value would be recorded.
    setRaw (processor.parameters, "FXFILTERTYPE", 8.0f);
    EXPECT_TRUE (runMessagesUntil ([this] { return editor.filterSelectButton.getButtonText() == "Korg35-HP"; }));
    EXPECT_EQ (host.values.size(), 1u) << "only the automation's own change";
}

TEST_F (FxFilterTest, AModulatedCutoffMovesTheCurveWithoutAParameterChange)
{
    setRaw (processor.parameters, "FXFILTERRES", 4.0f);
    EXPECT_TRUE (runMessagesUntil ([this] { return editor.filterSelectButton.resonance == 4.0f; }));

    const auto before = raw (processor.parameters, "FXFILTERFREQ");
    editor.freqSlider.setIsModulated (true);
    editor.freqSlider.setModulatedValue (500.0f, 0.2f);
    // The parameter is not touched here, so the ticks stand in for the parameter change that moves
    // the curve elsewhere.
    frame.editorClock.tick();
    frame.editorClock.tick();
    EXPECT_TRUE (runMessagesUntil ([this] { return editor.filterSelectButton.cutoff == 500.0f; }));
    EXPECT_FLOAT_EQ (raw (processor.parameters, "FXFILTERFREQ"), before);

    // A value that is not a number leaves the drawn curve as it was.
    editor.cutoff = std::nanf ("");
    // NaN compares unequal to every number, itself included, so a plain "has it changed" test
    // would let it through to the curve.
    editor.updateFilterDrawing();
    // Gives a late update time to arrive; without the wait the check could pass too early.
    runMessages (20);
    EXPECT_EQ (editor.filterSelectButton.cutoff, 500.0f);
}

TEST_F (FxFilterTest, LaysTheCurveAboveTheKnobs)
{
    setUnit (frame, 5.0f);
    editor.setSize (300, 100);
    // With a unit of 5 the side margins are 15, so the width is 300 - 2 * 15 = 270. The area ends
    // at 20 + 25 = 45, where the labels begin.
    EXPECT_EQ (editor.linesArea, juce::Rectangle<int> (15, 20, 270, 25));
    EXPECT_EQ (editor.filterSelectButton.getBounds(), editor.linesArea);
    EXPECT_EQ (editor.freqLabel.getY(), 45);
    EXPECT_EQ (editor.freqSlider.getHeight(), 35);

    // One pixel less than the two side margins: 29 - 30 would give -1, and the widths must stop at
    // 0.
    editor.setSize (29, 100);
    EXPECT_EQ (editor.linesArea.getWidth(), 0);
    EXPECT_EQ (editor.freqLabel.getWidth(), 0);
}
