// The "OSCILLATORS" page: a waveform pick writes the parameter and names the
// waveform; the shape bar's visibility follows the waveform; a switched-off
// oscillator dims its row; shape automation from the host redraws the
// waveform on the editor's clock and touches nothing off the message thread.
#include "OscPanelTestSupport.h"
#include "gui/panels/oscillators/OscPanel.h"

namespace
{
// Drives the page of oscillator rows in a frame with a hand-ticked clock. A waveform reaches a row
// in two ways, by a pick that writes the parameter or by a parameter change that the row takes up
// on the next tick, and the tests tell the two apart by the shape bar's alpha. Switching an
// oscillator off dims its row through the message loop instead, so those tests wait for messages.
// The rest check the caption layout and a row destroyed with work pending.
class OscPanelTest : public osctest::PanelFixture
{
protected:
    void SetUp() override { show (panel, 640, 330); }

    // Counts from 1 like the parameter names, so row (2) is rows[1] and belongs to OSC2. n must be
    // at least 1, since 0 would wrap to a huge index.
    OscComponent& row (int n) { return *panel.rows[(size_t) n - 1]; }

    // The menu's pick of a waveform in row n, as its entry's release does.
    void pick (int n, int waveform)
    {
        auto& selector = row (n).waveSelector;
        selector.waveform = waveform;
        selector.onWaveformChosen (waveform);
    }

    OscPanel panel { processor.parameters, processor.modMatrixInterface, sizer, dragAndDrop,
                     communication };
};
} // namespace

TEST_F (OscPanelTest, PickingAWaveformWritesItsNumberAndShowsItsName)
{
    const auto firstRowText = row (1).waveSelector.getButtonText();
    const auto firstRowWaveform = row (1).waveSelector.waveform;
    pick (2, 4);
    // The normalised value is the waveform's number over 8, so Triangle, number 4, is 0.5.
    EXPECT_FLOAT_EQ (normalised ("OSC2WAVETYPE"), 4.0f / 8.0f);
    EXPECT_EQ (row (2).waveSelector.getButtonText(), "Triangle Wave");
    // The tick brings the written parameter back to the row, which must still show the picked
    // waveform afterwards.
    frame.editorClock.tick();
    EXPECT_EQ (row (2).waveSelector.waveform, 4);
    EXPECT_EQ (row (1).waveSelector.getButtonText(), firstRowText) << "another row's pick leaves this one alone";
    EXPECT_EQ (row (1).waveSelector.waveform, firstRowWaveform);
}

TEST_F (OscPanelTest, ShapeBarIsFaintForWaveformsItDoesNothingFor)
{
    struct Case { int waveform; float afterChange, afterUnchangedPick; };
    // A changed parameter fades the bar to 0.2 and a pick by itself to 0.1. For waveform 1 the
    // tick gives 0.2; picking 1 again sets 0.1, and as the parameter has not moved, the next tick
    // leaves that in place.
    const Case cases[] { { 0, 1.0f, 1.0f }, { 1, 0.2f, 0.1f }, { 2, 0.2f, 0.1f }, { 3, 1.0f, 1.0f },
                         { 4, 1.0f, 1.0f }, { 5, 0.2f, 0.1f }, { 6, 1.0f, 1.0f }, { 7, 1.0f, 1.0f },
                         { 8, 1.0f, 1.0f } };
    auto& shapeBar = row (1).shapeKnob;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waveform);
        osctest::setParameter (processor.parameters, "OSC1WAVETYPE", (float) c.waveform);
        frame.editorClock.tick();
        EXPECT_NEAR (shapeBar.getAlpha(), c.afterChange, 0.005f);

        // Picking the waveform that is already set changes no parameter, so
        // the menu's own alpha stays.
        pick (1, c.waveform);
        frame.editorClock.tick();
        EXPECT_NEAR (shapeBar.getAlpha(), c.afterUnchangedPick, 0.005f);
    }

    // A pick that changes the parameter ends with the parameter's alpha.
    pick (1, 2);
    // The loop ended on waveform 8, so this pick of 2 does change the parameter, and the tick
    // replaces the menu's 0.1 with 0.2.
    frame.editorClock.tick();
    EXPECT_NEAR (shapeBar.getAlpha(), 0.2f, 0.005f);
}

TEST_F (OscPanelTest, ASwitchedOffOscillatorDimsItsWholeRowButNumberAndSwitch)
{
    auto& third = row (3);
    const std::initializer_list<juce::Component*> dimmed { &third.waveSelector, &third.coarseKnob, &third.fineKnob,
                                                           &third.gainKnob, &third.panKnob, &third.shapeKnob };
    // Waveform 4 keeps the shape bar fully opaque while the oscillator is on. With 1, 2 or 5 the
    // bar would already be at 0.2 and would not return to 1 at the end.
    osctest::setParameter (processor.parameters, "OSC3WAVETYPE", 4.0f);
    frame.editorClock.tick();

    osctest::setParameter (processor.parameters, "OSC3ON", 0.0f);
    // Nothing ticks the clock here: the dimming arrives through the message loop alone.
    ASSERT_TRUE (runMessagesUntil ([&] { return third.coarseKnob.getAlpha() < 0.5f; }));
    for (auto* control : dimmed)
        EXPECT_NEAR (control->getAlpha(), 0.2f, 0.005f) << control->getName();
    EXPECT_EQ (third.numberLabel.getAlpha(), 1.0f);
    EXPECT_EQ (third.onToggle.getAlpha(), 1.0f);
    EXPECT_EQ (row (2).coarseKnob.getAlpha(), 1.0f);

    osctest::setParameter (processor.parameters, "OSC3ON", 1.0f);
    ASSERT_TRUE (runMessagesUntil ([&] { return third.coarseKnob.getAlpha() == 1.0f; }));
    for (auto* control : dimmed)
        EXPECT_EQ (control->getAlpha(), 1.0f) << control->getName();
}

TEST_F (OscPanelTest, HostAutomationRedrawsTheWaveformOnTheNextTickAndOnlyOnTheMessageThread)
{
    auto& first = row (1);
    // Takes up whatever is still pending, so the single repaint counted later comes from the
    // automation.
    frame.editorClock.tick();
    auto& recorder = liveviews::RepaintRecorder::installOn (first.waveSelector);
    recorder.reset(); // installing it repaints once

    automateFromHostThread ({ { "OSC1SHAPE", 0.7f }, { "OSC1WAVETYPE", 6.0f }, { "OSC1ON", 0.0f },
                              { "OSC1COARSE", 12.0f }, { "OSC1PAN", -0.5f } });
    EXPECT_TRUE (recorder.areas.empty()) << "nothing is drawn before the clock ticks";
    EXPECT_EQ (recorder.offMessageThread, 0);

    frame.editorClock.tick();
    // The new shape and the new waveform arrive in the same tick and share one repaint.
    EXPECT_EQ (recorder.areas.size(), 1u);
    EXPECT_EQ (first.waveSelector.waveform, 6);
    EXPECT_FLOAT_EQ (first.waveSelector.shapeValue, 0.7f);
    // Gives the dimming caused by OSC1ON at 0 time to happen, so the thread check below covers it
    // as well.
    runMessagesUntil ([&] { return first.coarseKnob.getAlpha() < 0.5f; });
    EXPECT_EQ (recorder.offMessageThread, 0);

    // A shape that comes again with the value already drawn redraws nothing.
    recorder.reset();
    first.onToggle.setState (true);
    runMessages (30);
    // Switching the row back on may repaint the selector, so the recorder is cleared once those
    // messages have run.
    recorder.reset();
    osctest::setParameter (processor.parameters, "OSC1SHAPE", 0.7f);
    frame.editorClock.tick();
    EXPECT_TRUE (recorder.areas.empty());
    osctest::setParameter (processor.parameters, "OSC1SHAPE", 0.2f);
    frame.editorClock.tick();
    EXPECT_EQ (recorder.areas.size(), 1u);
}

TEST_F (OscPanelTest, HeaderCaptionsSitAboveTheFirstRowsKnobs)
{
    const auto g = osctest::unitOf (panel);
    const auto& knobs = row (1).knobRectangles;
    struct Case { const char* text; juce::Rectangle<int> knob; float offset; };
    for (const auto& c : { Case { "SHAPE", knobs[0], -4.2f }, Case { "PITCH", knobs[0], 4.5f },
                           Case { "TUNE", knobs[1], 5.0f }, Case { "PAN", knobs[2], 5.5f },
                           Case { "AMP", knobs[3], 5.5f } })
    {
        SCOPED_TRACE (c.text);
        const auto bounds = panel.header (c.text).getBounds();
        // The offset is cut to whole pixels before it is added to the knob's position. SHAPE and
        // PITCH both hang on the first knob, one to its left and one to its right.
        EXPECT_EQ (bounds.getX(), c.knob.getX() + (int) (c.offset * g));
        EXPECT_EQ (bounds.getY(), c.knob.getY() + (int) (-2.0f * g));
        EXPECT_EQ (bounds.getWidth(), c.knob.getWidth());
    }
    EXPECT_TRUE (panel.header ("OSC").getBounds().isEmpty());
    EXPECT_TRUE (panel.header ("WAVE").getBounds().isEmpty());

    // The rows stack 7g apart under a 4g strip.
    EXPECT_EQ (row (1).getY(), (int) (4.0f * g));
    EXPECT_EQ (row (1).getX(), (int) (2.0f * g));
    // The tops of neighbouring rows lie 7.5 g apart; the pixel of leeway covers rounding, since
    // both are whole numbers.
    EXPECT_NEAR (row (2).getY() - row (1).getY(), 7.5f * g, 1.0f);
}

TEST_F (OscPanelTest, ARowDestroyedWithALayoutPendingIsLeftAlone)
{
    auto extra = std::make_unique<OscComponent> (processor.parameters, "1", "OSC1WAVETYPE", "OSC1COARSE", "OSC1FINE",
                                                 "OSC1GAIN", "OSC1ON", "OSC1SHAPE", "OSC1PAN", dragAndDrop,
                                                 processor.modMatrixInterface, communication);
    extra->onToggle.setState (false);
    extra.reset();
    // The row is already gone when its pending messages are delivered. The test passes if the loop
    // gets through them without touching it.
    runMessages (30);
    SUCCEED();
}
