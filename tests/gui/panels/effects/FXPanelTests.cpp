// The effects page: the list mirrors the chain's order, a drop writes the six
// positions and the chain follows once, the switches dim their editors, and
// whatever thread changes a parameter, only the message thread touches a
// component.
#include "EffectPanelTestSupport.h"
#include "StressRounds.h"
#include "effects/EffectChain.h"
#include "effects/EffectOrderRelay.h"
#include "gui/editor/LiveViewTestSupport.h"
#include "gui/editor/QuorvaneAudioProcessorEditor.h"

#include <thread>

using namespace fxtest;

namespace
{
// Indexed by effect number, the same order as EffectChain::parameterIds. The expected lists in
// these tests are written as such numbers.
const juce::StringArray defaultNames { "SATURATION", "FILTER", "CHORUS", "FLUTTER", "DELAY", "REVERB" };

// Turns effect numbers, listed from the top row down, into names: { 5, 0, 1, 2, 3, 4 } gives
// REVERB, SATURATION, FILTER and so on.
juce::StringArray namesInOrder (std::initializer_list<int> order)
{
    juce::StringArray result;
    for (auto index : order)
        result.add (defaultNames[index]);
    return result;
}

// The base builds a panel before each test, so the panel has already read the parameters when a
// test starts. Tests about what a new panel reads drop it and call makePanel again.
class FXPanelTest : public PanelFixture
{
protected:
    // Counts the chain's order callbacks from here on.
    void countOrderChanges()
    {
        // The installed callback is kept and called from the new one, so the page still learns of
        // a reorder while it is counted. Calling this twice in a test would wrap the counter in
        // itself and count double.
        auto installed = processor.effectChain.onOrderChanged;
        processor.effectChain.onOrderChanged = [this, installed]
        {
            ++orderChanges;
            installed();
        };
    }

    std::array<float, 6> positionValues()
    {
        std::array<float, 6> values {};
        // Read as normalised values and indexed by effect, not by row: position p of 0 to 5 comes
        // out as p / 5, so position 2 is 0.4.
        for (size_t e = 0; e < values.size(); ++e)
            values[e] = processor.parameters.getParameter (EffectChain::parameterIds[e].positionId)->getValue();
        return values;
    }

    // Atomic because the chain runs its callback on whichever thread changed the parameter.
    std::atomic<int> orderChanges { 0 };
};
} // namespace

TEST_F (FXPanelTest, StartsWithTheDefaultOrderTheSaturationShownAndEveryEditorDimmed)
{
    EXPECT_EQ (names(), defaultNames);
    EXPECT_EQ (panel->shownEditor(), &panel->saturationEditor);
    EXPECT_EQ (panel->getListData().selectedName, "SATURATION");
    // All switches start off, and an effect that is off has its editor at an alpha of 0.2.
    for (auto* editor : panel->editors())
        EXPECT_FLOAT_EQ (editor->getAlpha(), 0.2f) << editor->getTitle();
    EXPECT_EQ (panel->titleLabel.getText(), "FX");

    for (int i = 0; i < 6; ++i)
    {
        auto* listRow = row (i);
        ASSERT_NE (listRow, nullptr) << i;
        EXPECT_EQ (listRow->onOffParameterId, EffectChain::parameterIds[(size_t) i].onSwitchId);
    }
}

TEST_F (FXPanelTest, LaysTheListAndEditorsOutInTheEditorsUnit)
{
    // At unit 5.5 the list starts two units down, at 11, and fills the rest: 11 + 489 = 500. Its
    // 400 columns and the editors' 600 make up the panel's 1000.
    EXPECT_EQ (panel->effectListBox.getBounds(), juce::Rectangle<int> (0, 11, 400, 489));
    EXPECT_EQ (panel->effectListBox.getRowHeight(), 78);
    for (auto* editor : panel->editors())
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (400, 0, 600, 500)) << editor->getTitle();
    EXPECT_EQ (panel->frameRight, 994);

    // No size leaves anything with a negative size.
    panel->setBounds (0, 0, 3, 2);
    for (auto* child : panel->getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0) << child->getTitle();
}

TEST_F (FXPanelTest, ASavedOrderIsShownAndTheHighlightStartsOnTheShownEditor)
{
    // The panel goes first, so that the new one has to read the order when it is built instead of
    // following the changes.
    panel.reset();
    // Indexed by effect, with the position as the value. Swapping the two ends is its own inverse,
    // so the expected list of names below has the same numbers.
    const float order[] = { 5, 1, 2, 3, 4, 0 }; // saturation last, reverb first
    for (size_t e = 0; e < 6; ++e)
        setRaw (processor.parameters, EffectChain::parameterIds[e].positionId, order[e]);
    makePanel();

    EXPECT_EQ (names(), namesInOrder ({ 5, 1, 2, 3, 4, 0 }));
    EXPECT_EQ (panel->shownEditor(), &panel->reverbEditor);
    EXPECT_EQ (panel->getListData().selectedName, "REVERB");
    // State 2 marks the highlighted row. The highlight must sit on the reverb at the top and not
    // on the saturation, which is first by default.
    EXPECT_EQ (panel->getListData().rowStates[0], 2);
}

TEST_F (FXPanelTest, TheReverbDroppedOnTopWritesEveryPositionAndTheChainReordersOnce)
{
    // Counting starts once the panel is built, so what its construction does is not included.
    countOrderChanges();
    drop (5, 0, true);

    EXPECT_EQ (names(), namesInOrder ({ 5, 0, 1, 2, 3, 4 }));
    const auto values = positionValues();
    // The reverb takes position 0 and the others move down by one: the saturation is at 1, which
    // is 0.2, and the delay at 5, which is 1.0.
    const float expected[] = { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f }; // saturation … reverb
    for (size_t e = 0; e < 6; ++e)
        EXPECT_FLOAT_EQ (values[e], expected[e]) << EffectChain::parameterIds[e].positionId;
    // Six writes must cause one reorder. Written in effect order, for example, the positions hold
    // a double until the last write: 1, 2, 3, 4, 5, 5 before the reverb becomes 0. The chain waits
    // until all six differ.
    EXPECT_EQ (orderChanges.load(), 1);
    EXPECT_EQ (processor.effectChain.getPosition (EffectType::reverb), 0);

    // The names are right straight after the drop; they must still be right once the queued
    // updates have run, and the row components must have caught up.
    runMessages (30);
    EXPECT_EQ (names(), namesInOrder ({ 5, 0, 1, 2, 3, 4 }));
    auto* top = row (0);
    ASSERT_NE (top, nullptr);
    EXPECT_EQ (top->onOffParameterId, "REVERBBYPASS");
    EXPECT_EQ (top->getTitle(), "Reverb");
}

TEST_F (FXPanelTest, DropsMoveTheDraggedRowAboveOrBelowItsTarget)
{
    struct Case { int from, to; bool upperHalf; std::initializer_list<int> order; };
    // The expected order is what is left when the row is taken out and put back beside its target:
    // row 0 taken out leaves 1, 2, 3, 4, 5, and placing it below the chorus gives 1, 2, 0, 3, 4,
    // 5, or above it 1, 0, 2, 3, 4, 5.
    const Case cases[] = {
        { 0, 2, false, { 1, 2, 0, 3, 4, 5 } },
        { 0, 2, true,  { 1, 0, 2, 3, 4, 5 } },
        { 4, 1, true,  { 0, 4, 1, 2, 3, 5 } },
        { 4, 1, false, { 0, 1, 4, 2, 3, 5 } },
        // Onto the row below's upper half, or its own or the previous row's lower half: no move.
        { 2, 3, true,  { 0, 1, 2, 3, 4, 5 } },
        { 2, 2, false, { 0, 1, 2, 3, 4, 5 } },
        { 2, 1, false, { 0, 1, 2, 3, 4, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " onto " + juce::String (c.to) + (c.upperHalf ? " upper" : " lower"));
        // Each case starts from the default order on a new panel; otherwise it would move rows in
        // the order the case before it left.
        panel.reset();
        for (size_t e = 0; e < 6; ++e)
            setRaw (processor.parameters, EffectChain::parameterIds[e].positionId, (float) e);
        makePanel();

        drop (c.from, c.to, c.upperHalf);
        runMessages (20);
        EXPECT_EQ (names(), namesInOrder (c.order));
        // The chain stores a position for each effect and the list a name for each row, so the two
        // are inverses: in the first case the saturation's position is 2 and its name stands in
        // row 2.
        EXPECT_EQ (processor.effectChain.getPositions()[0], names().indexOf ("SATURATION"));
    }
}

TEST_F (FXPanelTest, ARowDroppedOnItsOwnUpperHalfWritesAndRefreshesNothing)
{
    countOrderChanges();
    // A SafePointer turns null when its component is deleted, so it shows whether the list was
    // reloaded without risking a dangling pointer.
    juce::Component::SafePointer<FxListComponent> dropped (row (3));
    const auto before = positionValues();

    drop (3, 3, true);
    // A reload could come later through the message queue, so the queue runs before anything is
    // checked.
    runMessages (20);

    EXPECT_EQ (names(), defaultNames);
    EXPECT_EQ (positionValues(), before);
    EXPECT_EQ (orderChanges.load(), 0);
    EXPECT_EQ (dropped.getComponent(), row (3));
    EXPECT_FALSE (dropped->lineAbove || dropped->lineBelow);
}

TEST_F (FXPanelTest, TheSelectionFollowsTheEffectThroughAReorder)
{
    auto* chorus = row (2);
    chorus->mouseDown (knobtest::mouseEvent (*chorus, { 200.0f, 10.0f }, knobtest::leftButton, { 200.0f, 10.0f }));
    EXPECT_EQ (panel->shownEditor(), &panel->chorusEditor);
    EXPECT_EQ (panel->getListData().selectedName, "CHORUS");

    drop (2, 0, true);
    runMessages (20);
    EXPECT_EQ (panel->getListData().rowStates[0], 2) << "the chorus, now on top, stays white";
    for (int i = 1; i < 6; ++i)
        EXPECT_NE (panel->getListData().rowStates[(size_t) i], 2) << i;
    EXPECT_EQ (panel->shownEditor(), &panel->chorusEditor);

    // A press after the reorder shows the editor that now sits there.
    auto* second = row (1);
    // The order is now chorus, saturation, filter and so on, so row 1 is the saturation. The row
    // is fetched after the reorder, as an earlier pointer could belong to a replaced component.
    second->mouseDown (knobtest::mouseEvent (*second, { 10.0f, 10.0f }, knobtest::leftButton, { 10.0f, 10.0f }));
    EXPECT_EQ (panel->shownEditor(), &panel->saturationEditor) << "a press in the switch strip selects too";
}

TEST_F (FXPanelTest, TheActiveSwitchLightsItsEditorAndSurvivesTheReloadItStarts)
{
    for (int round = 0; round < 3; ++round)
    {
        // Fetched anew in each round, because the click starts a reload that may replace the row.
        auto* saturationRow = row (0);
        ASSERT_NE (saturationRow, nullptr);
        saturationRow->bypassToggle.onClick();
        // The rounds switch on, off and on again. Despite the parameter's name, 1 means the effect
        // is on and its editor lit.
        EXPECT_FLOAT_EQ (raw (processor.parameters, "SATURATIONBYPASS"), round % 2 == 0 ? 1.0f : 0.0f);
        // (at the clock's next tick: the switch's listener only asks for it)
        const float lit = round % 2 == 0 ? 1.0f : 0.2f;
        EXPECT_TRUE (runMessagesUntil ([&] { return panel->saturationEditor.getAlpha() == lit; }));
        runMessages (20);
    }

    // Automation does the same, the reverb's switch included.
    setRaw (processor.parameters, "REVERBBYPASS", 1.0f);
    EXPECT_TRUE (runMessagesUntil ([&] { return panel->reverbEditor.getAlpha() == 1.0f; }));
    setRaw (processor.parameters, "REVERBBYPASS", 0.0f);
    EXPECT_TRUE (runMessagesUntil ([&] { return panel->reverbEditor.getAlpha() == 0.2f; }));
}

TEST_F (FXPanelTest, AutomationFromAnotherThreadReordersOnlyOnceThePositionsAreDistinct)
{
    // JUCE drops repaints of components that are not visible, so without these two lines the
    // recorder would have nothing to record.
    panel->setVisible (true);
    frame.setVisible (true);
    auto& recorder = liveviews::RepaintRecorder::installOn (*panel);

    // The saturation still has position 0, so this makes a double and the list must wait.
    std::thread host ([this] { setRaw (processor.parameters, "REVERB_POSITION", 0.0f); });
    host.join();
    runMessages (30);
    EXPECT_EQ (names(), defaultNames) << "two effects at position 0 change nothing";

    std::thread host2 ([this]
    {
        // This resolves the double: the saturation at 5 and the reverb at 0 make all six positions
        // distinct. The other writes cover a switch, the delay's sync and two editors that draw or
        // print a value.
        setRaw (processor.parameters, "SAT_POSITION", 5.0f);
        setRaw (processor.parameters, "DELAYBYPASS", 1.0f);
        setRaw (processor.parameters, "DELAYSYNC", 1.0f);
        setRaw (processor.parameters, "SATFREQ", 500.0f);
        setRaw (processor.parameters, "FXFILTERTYPE", 5.0f);
    });
    host2.join();
    EXPECT_TRUE (runMessagesUntil ([this] { return names() == namesInOrder ({ 5, 1, 2, 3, 4, 0 }); }));
    EXPECT_TRUE (runMessagesUntil ([this] { return panel->delayEditor.getAlpha() == 1.0f; }));
    EXPECT_TRUE (runMessagesUntil ([this] { return panel->delayEditor.isSynced(); }));
    EXPECT_TRUE (runMessagesUntil ([this] { return panel->saturationEditor.drawing.frequency == 500.0f; }));
    EXPECT_TRUE (runMessagesUntil ([this] { return panel->filterEditor.filterSelectButton.getButtonText() == "Ladder-HP2"; }));
    EXPECT_EQ (recorder.offMessageThread, 0);
    // Guards the line above, which would also hold if the recorder had seen no repaint at all.
    EXPECT_FALSE (recorder.areas.empty());
}

TEST_F (FXPanelTest, PanelsComeAndGoWhileTheHostMovesPositionsAndNoneIsCalledAfterwards)
{
    std::atomic<bool> running { true };
    std::thread host ([this, &running]
    {
        // Bounded, and paced like automation, so the message queue keeps up.
        for (int i = 0; running && i < 400; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            // The two swap ends in each pass. Between the two writes both hold the same position,
            // so doubles and complete orders keep alternating while panels are built and
            // destroyed.
            setRaw (processor.parameters, "SAT_POSITION", (float) (i % 2) * 5.0f);
            setRaw (processor.parameters, "REVERB_POSITION", (float) ((i + 1) % 2) * 5.0f);
            setRaw (processor.parameters, "CHORUSBYPASS", (float) (i % 2));
        }
    });

    for (int i = 0; i < 20; ++i)
    {
        // The old panel is destroyed while the host is still writing, the moment when a listener
        // left registered would be called on a deleted object.
        panel.reset();
        makePanel();
        runMessages (2);
    }

    running = false;
    host.join();
    // Now no panel exists, so the writes below must reach no listener of one. The final messages
    // run whatever was queued while the last panel was closing.
    panel.reset();
    EXPECT_NO_THROW (setRaw (processor.parameters, "SAT_POSITION", 0.0f));
    EXPECT_NO_THROW (setRaw (processor.parameters, "REVERB_POSITION", 5.0f));
    runMessages (20);
}

// The chain calls its order callback on whichever thread changed a position
// or a switch, audio running: the callback is in place before any editor is
// opened, and no editor opening or closing ever writes it.
TEST (FXPanelLifetime, EditorsComeAndGoWhileTheHostReordersAndNoneWritesTheOrderCallback)
{
    GUITEST_REQUIRE_DISPLAY();
    QuorvaneAudioProcessor processor;
    auto& chain = processor.effectChain;
    ASSERT_TRUE (chain.onOrderChanged) << "in place when the processor is built";
    // Kept for comparison at the end: an editor that replaced the callback would leave a different
    // relay behind.
    const auto relay = EffectOrderRelay::of (chain);

    constexpr int blockSize = 64;
    // Done before the host thread starts, since processBlock needs a prepared processor.
    processor.prepareToPlay (48000.0, blockSize);

    // By effect, in parameter order (saturation … reverb): two orders the host
    // swaps between, and the one it leaves.
    const std::array<std::array<float, 6>, 2> orders { { { 0, 1, 2, 3, 4, 5 }, { 5, 4, 3, 2, 1, 0 } } };
    // Read by effect: the filter is at 0, the flutter at 1, the reverb at 2, the saturation at 3,
    // the delay at 4 and the chorus at 5. It differs from both orders above, so an editor stuck on
    // one of those is noticed.
    const std::array<float, 6> finalOrder { 3, 0, 5, 1, 4, 2 };
    const auto rounds = stressrounds::rounds (300, 60);

    std::atomic<bool> editorsDone { false };
    std::thread host ([&]
    {
        // Automation as the host plays it: on the audio thread, between blocks.
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto setPositions = [&] (const std::array<float, 6>& order)
        {
            for (size_t e = 0; e < order.size(); ++e)
                setRaw (processor.parameters, EffectChain::parameterIds[e].positionId, order[e]);
        };
        // Runs for at least the given rounds and goes on until the editors are done, so they all
        // open and close while the host is writing.
        for (int round = 0; round < rounds || ! editorsDone; ++round)
        {
            setPositions (orders[(size_t) round % 2]);
            setRaw (processor.parameters, EffectChain::parameterIds[(size_t) round % 6].onSwitchId, (float) (round % 2));
            buffer.clear();
            processor.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // Written after the loop, on the same thread, so no later swap can overwrite it.
        setPositions (finalOrder);
    });

    const auto namesOf = [] (juce::AudioProcessorEditor& editor)
    {
        return dynamic_cast<QuorvaneAudioProcessorEditor&> (editor).leftSection.fxPanel.getListData().effectNames;
    };

    // Stays open through all the rounds, to show that other editors closing does not cut it off
    // from the chain.
    std::unique_ptr<juce::AudioProcessorEditor> stays (processor.createEditor());
    for (int i = 0; i < stressrounds::rounds (12, 3); ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        runMessages (2);
    }
    // Must be set before the join: the host's loop does not end without it.
    editorsDone = true;
    host.join();

    EXPECT_EQ (EffectOrderRelay::of (chain), relay) << "no editor wrote the callback";

    // The editor that stayed open and one opened now both show where the host left the effects.
    juce::StringArray expected;
    // Turns positions by effect into names by row: for each position it looks for the effect that
    // holds it, giving FILTER, FLUTTER, REVERB, SATURATION, DELAY, CHORUS.
    for (int position = 0; position < 6; ++position)
        for (size_t e = 0; e < finalOrder.size(); ++e)
            if ((int) finalOrder[e] == position)
                expected.add (defaultNames[(int) e]);
    std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditor());
    EXPECT_TRUE (runMessagesUntil ([&] { return namesOf (*stays) == expected && namesOf (*opened) == expected; }))
        << namesOf (*stays).joinIntoString (" ") << " / " << namesOf (*opened).joinIntoString (" ");

    // Editors have to be deleted before their processor, which is declared first and so outlives
    // them here.
    opened.reset();
    stays.reset();
    processor.releaseResources();
}
