// A knob bound to a modulatable parameter: what the host hears from the
// knob, how automation from any thread reaches the knob, the live value and
// the modulated state, two knobs on one parameter, and an editor closing while
// automation runs.
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <typeinfo>

using namespace knobtest;

namespace
{
// The processor is declared first and so outlives the manager built on it. Knobs are locals of the
// tests and go before all three members.
class Attachment : public ::testing::Test
{
protected:
    struct BoundKnob
    {
        std::unique_ptr<TavrinSlider> knob;
        std::unique_ptr<TavrinSliderAttachment> attachment;   // declared last: goes first
    };

    // Builds a knob with its attachment as a panel would. Both live on the heap, so returning the
    // pair moves only the pointers and the attachment's hold on the knob stays good. The 60 × 60
    // size puts the centre at (30, 30), where the mouse tests press.
    BoundKnob bind (const juce::String& id, bool modulatable = false)
    {
        BoundKnob bound;
        if (modulatable)
            bound.knob = std::make_unique<TavrinSliderWithMatrix> (manager, id, processor.modMatrixInterface, communication, true);
        else
            bound.knob = std::make_unique<TavrinSlider> (manager, communication, id, true);
        bound.knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        bound.knob->setSize (60, 60);
        bound.attachment = createSliderAttachment (processor.parameters, id, *bound.knob);
        return bound;
    }

    AudioParameterConnectableValue& parameter (const juce::String& id)
    {
        // A cast to a reference throws std::bad_cast when the parameter is of another class, so no
        // null result needs checking.
        return dynamic_cast<AudioParameterConnectableValue&> (*processor.parameters.getParameter (id));
    }

    // Writes in the parameter's own units as the host would: on AMOUNT, 60 becomes the normalised
    // 0.6. Listeners run on the calling thread, so a test picks the thread by where it calls this.
    void setPlain (const juce::String& id, float plain)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    // Reads what the host knows of the parameter. This can differ from what plays, as when a macro
    // has moved the base value.
    float plain (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    static bool knobShows (TavrinSlider& knob, double value)
    {
        // The knob's editor clock would poll at every tick; these knobs sit in none.
        return runMessagesUntil ([&]
        {
            knob.poll();
            return std::abs (knob.getValue() - value) < 1.0e-4;
        });
    }

    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    RecordingCommunication communication;
};
} // namespace

TEST_F (Attachment, BuildingOneMovesTheKnobToTheBaseAndWritesNothing)
{
    // Written before the recorder and the knob exist: the binding has to read 0.3 by itself, and
    // the recorder hears only what binding writes.
    setPlain ("REVERBDRYWET", 0.3f);
    HostRecorder host (parameter ("REVERBDRYWET"));

    auto bound = bind ("REVERBDRYWET");
    EXPECT_TRUE (knobShows (*bound.knob, 0.3));
    EXPECT_NEAR (bound.knob->baseProportion.load(), 0.3f, 1.0e-6f);
    EXPECT_EQ (bound.knob->getMinimum(), 0.0);
    EXPECT_EQ (bound.knob->getMaximum(), 1.0);
    EXPECT_TRUE (host.values.empty());
    EXPECT_EQ (bound.attachment->attachedParameterID, "REVERBDRYWET");

    // The parameter's own text both ways, and its default on double-click.
    EXPECT_EQ (bound.knob->getTextFromValue (0.3), parameter ("REVERBDRYWET").getText (0.3f, 0));
    EXPECT_NEAR (bound.knob->getValueFromText ("0.42"), 0.42, 1.0e-6);
    // 0.56 is the default, not the 0.3 the parameter holds at this moment.
    EXPECT_NEAR (bound.knob->getDoubleClickReturnValue(), 0.56, 1.0e-6);
}

TEST_F (Attachment, ASliderChangeToTheParametersOwnValueWritesNothing)
{
    auto bound = bind ("REVERBDRYWET");
    HostRecorder host (parameter ("REVERBDRYWET"));

    // The parameter moves without the knob having followed yet.
    parameter ("REVERBDRYWET").setValue (0.5f);
    // The knob does change here, but to what the parameter already holds, so the attachment must
    // compare with the parameter and not with the knob's last position. A synchronous notification
    // has been handled when setValue returns, so no messages need to run.
    bound.knob->setValue (0.5, juce::sendNotificationSync);
    EXPECT_TRUE (host.values.empty());

    bound.knob->setValue (0.7, juce::sendNotificationSync);
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_NEAR (plain ("REVERBDRYWET"), 0.7f, 1.0e-6f);
    EXPECT_EQ (host.gestureStarts, 0) << "a plain change brings no gesture of its own";
}

TEST_F (Attachment, AKnobOnATuningThePitchMacroMovedWritesTheValueTheHostStillKnows)
{
    // The host knows OSC1COARSE at 0; the pitch macro has it play 12 and the
    // knob shows what plays. Turned back to 0, the knob writes 0.
    setPlain ("MACROOSCPITCH", 12.0f);
    auto bound = bind ("OSC1COARSE");
    EXPECT_TRUE (knobShows (*bound.knob, 12.0));
    ASSERT_EQ (plain ("OSC1COARSE"), 0.0f);
    HostRecorder host (parameter ("OSC1COARSE"));

    // The parameter already reads 0. A comparison with the host's value alone would drop this
    // write and leave 12 playing, so the value that plays has to count too.
    bound.knob->setValue (0.0, juce::sendNotificationSync);
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_EQ (parameter ("OSC1COARSE").getConnectableValue()->baseValue, 0.0f);
}

TEST_F (Attachment, DragsAndDoubleClicksWriteInsideGestures)
{
    auto bound = bind ("REVERBDRYWET");
    // Clears whatever binding queued, so the recorder starts on a quiet parameter.
    runMessages();
    HostRecorder host (parameter ("REVERBDRYWET"));

    drag (*bound.knob, { 30, 30 }, { { 35, 25 }, { 50, 10 } });
    EXPECT_EQ (host.gestureStarts, 1);
    EXPECT_EQ (host.gestureEnds, 1);
    ASSERT_FALSE (host.values.empty());
    // From (30, 30) to (50, 10) is 20 pixels right and 20 up, counted together as 40: 0.56 + 40 /
    // 250 = 0.72.
    EXPECT_NEAR (plain ("REVERBDRYWET"), 0.56f + 40.0f / 250.0f, 0.011f) << "250 pixels span the range";
    EXPECT_TRUE (knobShows (*bound.knob, plain ("REVERBDRYWET")));

    bound.knob->mouseDoubleClick (mouseEvent (*bound.knob, { 30, 30 }, leftButton, { 30, 30 }, 2));
    EXPECT_NEAR (plain ("REVERBDRYWET"), 0.56f, 1.0e-6f) << "the parameter's default";
    EXPECT_EQ (host.gestureStarts, 2);
    EXPECT_EQ (host.gestureEnds, 2);
}

TEST_F (Attachment, AutomationFromAnotherThreadMovesTheKnobOnTheMessageThreadAlsoMidDrag)
{
    auto bound = bind ("FILTERFREQ", true);
    auto& knob = *bound.knob;
    runMessages();
    const auto start = knob.getValue();

    std::thread host ([this] { setPlain ("FILTERFREQ", 1000.0f); });
    host.join();
    // No messages or polls have run since the write, so any movement here would have come from the
    // host's thread.
    EXPECT_EQ (knob.getValue(), start) << "the slider itself moves only on the message thread";
    EXPECT_TRUE (knobShows (knob, 1000.0));
    EXPECT_NEAR (knob.baseValue.load(), 1000.0f, 0.01f);

    // Mid-drag: the host's value shows until the next mouse move writes the
    // mouse position again.
    knob.mouseDown (mouseEvent (knob, { 30, 30 }, leftButton, { 30, 30 }));
    // 10 right and 10 up make 20 pixels from the press, which takes the value above 1000.
    knob.mouseDrag (mouseEvent (knob, { 40, 20 }, leftButton, { 30, 30 }, 1, true));
    const auto dragged = plain ("FILTERFREQ");
    EXPECT_GT (dragged, 1000.0f);

    std::thread automation ([this] { setPlain ("FILTERFREQ", 200.0f); });
    automation.join();
    EXPECT_TRUE (knobShows (knob, 200.0));

    // Now 30 pixels from the press. The drag is measured from where it began, not from the host's
    // 200, so the result must exceed the one reached at 20 pixels.
    knob.mouseDrag (mouseEvent (knob, { 45, 15 }, leftButton, { 30, 30 }, 1, true));
    knob.mouseUp (mouseEvent (knob, { 45, 15 }, {}, { 30, 30 }, 1, true));
    EXPECT_GT (plain ("FILTERFREQ"), dragged) << "the mouse wins again";
    EXPECT_TRUE (knobShows (knob, plain ("FILTERFREQ")));
}

TEST_F (Attachment, LiveValueAndModulatedStateReachTheKnob)
{
    auto bound = bind ("FILTERFREQ", true);
    auto& knob = *bound.knob;
    const auto value = parameter ("FILTERFREQ").getConnectableValue();

    value->setDisplayValue (5000.0f);
    EXPECT_EQ (knob.modulatedValue.load(), 0.0f) << "the writer only stores";
    knob.poll();
    EXPECT_EQ (knob.modulatedValue.load(), 5000.0f);
    EXPECT_NEAR (knob.modulatedProportion.load(), parameter ("FILTERFREQ").convertTo0to1 (5000.0f), 1.0e-6f);
    // The live value is stored even while the flag is off; getModulatedValue just does not hand it
    // out yet.
    EXPECT_NE (knob.getModulatedValue(), 5000.0f) << "not modulated: the live value is the base";

    // The modulated hook hears "true", but the matrix has no row: its answer counts.
    value->noteModulationState (true);
    knob.poll();
    EXPECT_FALSE (knob.isModulated);

    processor.addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    runMessages();
    // The opposite case: the row exists, so the matrix knob shows as modulated although the flag
    // passed is false.
    value->noteModulationState (false);
    knob.poll();
    EXPECT_TRUE (knob.isModulated);
    EXPECT_EQ (knob.getModulatedValue(), 5000.0f);

    // A plain knob takes the flag it is given.
    auto plainKnob = bind ("REVERBDRYWET");
    parameter ("REVERBDRYWET").getConnectableValue()->noteModulationState (true);
    plainKnob.knob->poll();
    EXPECT_TRUE (plainKnob.knob->isModulated);
}

TEST_F (Attachment, AKnobRangeOfItsOwnPlacesBaseLiveValueAndDragsAlike)
{
    setPlain ("AMOUNT", 20.0f);
    auto bound = bind ("AMOUNT");
    auto& knob = *bound.knob;
    const auto value = parameter ("AMOUNT").getConnectableValue();
    // Base 20 and live value 5 are in place before the range changes, so setKnobRange has old
    // positions to move.
    value->setDisplayValue (5.0f);
    knob.poll();

    juce::NormalisableRange<double> centredOn20 (0.0, 100.0, 0.01);
    // The skew puts 20 at half way, where the parameter's linear scale has it at 0.2. On this
    // mapping 5 lies near 0.28, 60 near 0.80 and 80 near 0.91.
    centredOn20.setSkewForCentre (20.0);
    bound.attachment->setKnobRange (centredOn20);
    knob.poll();

    // What the knob showed before moves onto the new mapping at once.
    const auto on = [&] (double v) { return (float) centredOn20.convertTo0to1 (v); };
    EXPECT_NEAR (knob.baseProportion.load(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (knob.modulatedProportion.load(), on (5.0), 1.0e-5f);
    EXPECT_NEAR (knob.valueToProportionOfLength (20.0), 0.5, 1.0e-5);

    // Automation and the live value arrive on it; the host keeps its own scale.
    setPlain ("AMOUNT", 60.0f);
    value->setDisplayValue (80.0f);
    ASSERT_TRUE (knobShows (knob, 60.0));
    EXPECT_NEAR (knob.baseProportion.load(), on (60.0), 1.0e-5f);
    EXPECT_NEAR (knob.modulatedProportion.load(), on (80.0), 1.0e-5f);
    // The knob draws 60 near 0.80 while the host still sees 0.6: the knob's range must not leak
    // into the parameter.
    EXPECT_NEAR (parameter ("AMOUNT").getValue(), 0.6f, 1.0e-6f);

    // A drag sets the value through the same mapping.
    drag (knob, { 30, 30 }, { { 30, 10 } });
    knob.poll();
    EXPECT_NEAR (knob.baseProportion.load(), (float) knob.valueToProportionOfLength (knob.getValue()), 1.0e-5f);
    // The tolerance matches the range's step of 0.01.
    EXPECT_NEAR (plain ("AMOUNT"), knob.getValue(), 0.01);
}

TEST_F (Attachment, TwoKnobsOnOneParameterBothFollowItAndEitherMayGoFirst)
{
    // Two editors of one plug-in open at once each show the parameter.
    const auto value = parameter ("FILTERFREQ").getConnectableValue();

    // Both orders are tried because a knob that goes must take away only its own link, whether it
    // was bound first or last.
    for (const bool destroyLater : { false, true })
    {
        SCOPED_TRACE (destroyLater ? "the later goes" : "the earlier goes");
        auto earlier = bind ("FILTERFREQ");
        auto later = bind ("FILTERFREQ");

        // Written straight to the connectable value, past the parameter, so the knobs must be
        // following that shared object.
        value->setBaseValue (3000.0f);
        value->setDisplayValue (4000.0f);
        value->noteModulationState (true);
        for (auto* bound : { &earlier, &later })
        {
            bound->knob->poll();
            EXPECT_EQ (bound->knob->baseValue.load(), 3000.0f);
            EXPECT_EQ (bound->knob->modulatedValue.load(), 4000.0f);
            EXPECT_TRUE (bound->knob->isModulated);
        }

        auto& gone = destroyLater ? later : earlier;
        auto& kept = destroyLater ? earlier : later;
        // The attachment goes before the knob it refers to, the same order BoundKnob's destructor
        // keeps.
        gone.attachment.reset();
        gone.knob.reset();

        // Fresh numbers, so what the kept knob stored in the first round cannot pass for an
        // update.
        value->setBaseValue (500.0f);
        value->setDisplayValue (600.0f);
        kept.knob->poll();
        EXPECT_EQ (kept.knob->baseValue.load(), 500.0f);
        EXPECT_EQ (kept.knob->modulatedValue.load(), 600.0f);
    }
}

TEST_F (Attachment, AKnobInAnEditorShowsAutomationFromTheAudioThreadWithinTwoTicks)
{
    guitest::TestEditorFrame frame;
    auto bound = bind ("FILTERFREQ");
    bound.knob->setTopLeftPosition (0, 0);
    // The frame is declared before the knob and outlives it, so the knob is never left in a frame
    // that has gone.
    frame.hold (*bound.knob);
    auto& knob = *bound.knob;
    auto& p = parameter ("FILTERFREQ");
    const auto value = p.getConnectableValue();

    std::thread audio ([&]
    {
        // setValue stores without notifying the host, so the knob has to learn of this change
        // without a host notification.
        p.setValue (p.convertTo0to1 (2000.0f));
        value->setDisplayValue (2500.0f);
        value->noteModulationState (true);
    });
    audio.join();
    EXPECT_NE (knob.getValue(), 2000.0) << "the audio thread touches no component";

    frame.editorClock.tick();
    // The promise is two ticks, so nothing is checked after the first.
    frame.editorClock.tick();
    EXPECT_NEAR (knob.getValue(), 2000.0, 1.0e-3);
    EXPECT_NEAR (knob.baseProportion.load(), p.convertTo0to1 (2000.0f), 1.0e-6f);
    EXPECT_EQ (knob.modulatedValue.load(), 2500.0f);
    EXPECT_TRUE (knob.isModulated);
}

// A panel that sets knobs with an asynchronous notification (the voice pans'
// double click) must not lose the change when a tick comes first and finds a
// base written before it: a rewrite of the same value (the voice pans are all
// written again when one changes) or a real older change alike.
TEST_F (Attachment, AnAsynchronousChangeSurvivesATickThatFindsAnOlderBase)
{
    guitest::TestEditorFrame frame;
    auto bound = bind ("V2PAN");
    frame.hold (*bound.knob);
    auto& knob = *bound.knob;
    auto& value = *parameter ("V2PAN").getConnectableValue();

    struct Case { const char* what; float olderBase; };
    // The knob shows 0 when each case starts: 0.0 rewrites what it shows, while 0.2 is a real
    // change it has not yet picked up.
    for (const auto& c : { Case { "the same base written again", 0.0f }, Case { "an older base", 0.2f } })
    {
        SCOPED_TRACE (c.what);
        // The first round ends at 0.63, so the second needs this reset.
        setPlain ("V2PAN", 0.0f);
        frame.editorClock.tick();
        ASSERT_NEAR (knob.getValue(), 0.0, 1.0e-6);

        value.setBaseValue (c.olderBase);
        // The slider holds 0.63 at once, but its listeners, the attachment among them, hear of it
        // only when messages run. Until then the parameter still has the older base.
        knob.setValue (0.63, juce::sendNotificationAsync);
        frame.editorClock.tick();   // before the knob's notification arrives
        runMessages (20);
        // By now the notification has written 0.63; one more tick shows that the older base does
        // not come back.
        frame.editorClock.tick();

        EXPECT_NEAR (plain ("V2PAN"), 0.63f, 1.0e-6f);
        EXPECT_NEAR (knob.getValue(), 0.63, 1.0e-6);
    }
}

TEST_F (Attachment, AMissingIdOrAnotherParameterClassIsRefused)
{
    // The knob's own name plays no part: the id handed to createSliderAttachment decides.
    TavrinSlider knob (manager, communication, "X", true);
    EXPECT_THROW (createSliderAttachment (processor.parameters, "NOSUCHPARAMETER", knob), std::bad_cast);
    EXPECT_THROW (createSliderAttachment (processor.parameters, "OUTGAIN", knob), std::bad_cast);
}

TEST_F (Attachment, SetupRotaryKnobGivesThePanelsStandardKnob)
{
    juce::Component panel;
    TavrinSlider knob (manager, communication, "REVERBDRYWET", true);
    juce::Label caption;
    // Declared after the knob, so that it goes first even if an assertion ends the test early.
    std::unique_ptr<TavrinSliderAttachment> attachment;

    setupRotaryKnob (knob, caption, processor.parameters, "REVERBDRYWET", attachment, panel);
    ASSERT_NE (attachment, nullptr);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getParentComponent(), &panel);
    EXPECT_TRUE (knob.isVisible());
    EXPECT_EQ (caption.getParentComponent(), &panel);
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (caption.getFont().getHeight(), 15.0f);
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);

    // A second call replaces the attachment; the knob follows the parameter.
    setupRotaryKnob (knob, caption, processor.parameters, "REVERBDRYWET", attachment, panel);
    setPlain ("REVERBDRYWET", 0.9f);
    EXPECT_TRUE (knobShows (knob, 0.9));
    attachment.reset();
}

// A stress test: one thread keeps writing base, live value and flag while this one builds and
// destroys 150 knobs on the same parameter. It passes by not crashing; the closing check only
// shows that the writer ran.
TEST_F (Attachment, ClosingTheEditorWhileAutomationRunsNeverCallsAGoneAttachment)
{
    const auto value = parameter ("FILTERFREQ").getConnectableValue();
    std::atomic<bool> stop { false };
    std::atomic<int> writes { 0 };

    std::thread host ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            auto& p = parameter ("FILTERFREQ");
            // Normalised values cycle from 0 to 0.99, live values from 0 to 4900, and the flag
            // flips on every pass, so each kind of update keeps changing.
            p.setValueNotifyingHost ((float) (i % 100) / 100.0f);
            value->setDisplayValue ((float) (i % 50) * 100.0f);
            value->noteModulationState ((i & 1) != 0);
            ++writes;
            std::this_thread::sleep_for (std::chrono::microseconds (50));   // a host's automation rate, not a flood
        }
    });

    for (int editor = 0; editor < 150; ++editor)
    {
        // Even rounds bind a matrix knob, odd ones a plain knob. The pair is destroyed at the end
        // of each round with the writer still running.
        auto bound = bind ("FILTERFREQ", editor % 2 == 0);
        bound.knob->poll();
        // Messages run in one round of ten; in the others the knob goes with any posted work still
        // waiting.
        if (editor % 10 == 0)
            runMessages (2);
    }

    // Must come before the join, since the writer's loop ends only on this flag.
    stop = true;
    host.join();
    // Delivers what is left in the queue once all the knobs are gone.
    runMessages (30);
    EXPECT_GT (writes.load(), 0);
}
