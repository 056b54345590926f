// A modulatable knob's registration with the matrix: its ring follows the
// rows that target it, its list holds those rows for the popup, names are
// keys, and registrations stay safe while the matrix calls them from another
// thread.
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"
#include "parameters/MatrixTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace knobtest;

namespace
{
// Builds knobs on a real processor and checks two things after each change to its modulation
// matrix: whether the knob counts as modulated, and which rows it lists. Rows are added through
// the processor, or put straight into its connection list under the matrix lock when a test needs
// a shape of its own. The matrix reaches a knob by its parameter name through state and refresh
// callbacks, on the message thread or on a thread the test starts. What a callback from another
// thread leaves pending is picked up by poll() or by running messages, so tests do one of these
// before they look.
class MatrixKnob : public ::testing::Test
{
protected:
    std::unique_ptr<TavrinSliderWithMatrix> makeKnob (const juce::String& id = "FILTERFREQ")
    {
        auto knob = std::make_unique<TavrinSliderWithMatrix> (manager, id, processor.modMatrixInterface, communication, true);
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setRange (20.0, 20000.0);
        return knob;
    }

    // The counter read after the add serves as the new row's id: removeConnection takes it, and
    // the stored row carries it as its parentId.
    int addRow (const juce::String& source, const juce::String& destination)
    {
        processor.addConnection (source, destination, "NONE", -1, false, 0.5f);
        return processor.matrixEditor.rowCounter;
    }

    // Declared first because the manager is built from it, and members are destroyed in reverse
    // order. The knobs are locals of the test bodies, so they are gone before any of these
    // members.
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    RecordingCommunication communication;
    guitest::ScopedGuiScale scale { 1000 };
};
} // namespace

TEST_F (MatrixKnob, ABuiltKnobShowsTheRowsAlreadyTargetingIt)
{
    addRow ("LFO1", "FILTERFREQ");
    auto knob = makeKnob();
    // No poll() comes before this check: the constructor itself has to find the row that was added
    // earlier.
    EXPECT_TRUE (knob->isModulated);

    // The ring is there at the first paint (a unit of 5.5; ring just outside the track).
    knob->setModulatedValue (20000.0f, 1.0f);
    const auto image = guitest::snapshot (*knob, 100, 100);
    // The middle of the right edge. A ring is recognised by its red standing well above its blue.
    const auto ring = image.getPixelAt (99, 50);
    EXPECT_GT (ring.getRed(), ring.getBlue() + 60) << guitest::describe (ring);

    EXPECT_FALSE (makeKnob ("FILTERRES")->isModulated);
}

TEST_F (MatrixKnob, RemovingTheLastRowHidesTheRingRemovingOneOfTwoKeepsIt)
{
    auto knob = makeKnob();
    const int first = addRow ("LFO1", "FILTERFREQ");
    const int second = addRow ("LFO2", "FILTERFREQ");
    // Called by hand, so the result does not depend on a timer firing during the test.
    knob->poll();
    EXPECT_TRUE (knob->isModulated);

    processor.modMatrixInterface.removeConnection (first);
    knob->poll();
    EXPECT_TRUE (knob->isModulated);

    processor.modMatrixInterface.removeConnection (second);
    knob->poll();
    EXPECT_FALSE (knob->isModulated);
}

TEST_F (MatrixKnob, PerVoiceCopiesNeverCountAndTheListHoldsEachRowOnce)
{
    auto knob = makeKnob();

    // Copies alone (as if their row's parent had gone): neither ring nor entry.
    const auto source = matrixtest::makeValue ("LFO1");
    // A row refers to its source weakly (it is read back through lock() below), so these values
    // are locals that outlive the block adding the rows.
    const auto destination = matrixtest::makeValue ("FILTERFREQ");
    {
        // The change takes the lock as an argument, so the lock comes first. Leaving the block
        // ends the change before the mutex is released.
        const MatrixLock lock (processor.matrixMutex);
        const RowHandOver::Change change (processor.rowHandOver, lock);
        for (int voice = 0; voice < 3; ++voice)
            processor.connections.add ({ source, destination, true, true, 0.5f, false, 99, processor.modulationRegistry.noneSource });
    }
    knob->refreshModulationState();
    EXPECT_FALSE (knob->isModulated);
    EXPECT_TRUE (knob->destinations.empty());

    // A per-voice row (a parent and one copy per voice) and a second row.
    const int perVoiceRow = addRow ("LFO1", "FILTERFREQ");
    addRow ("VELOCITY", "FILTERFREQ");
    addRow ("LFO1", "FILTERRES");
    knob->poll();
    EXPECT_TRUE (knob->isModulated);
    // The rows from LFO1 and VELOCITY. The row to FILTERRES and every copy, the three left over
    // from above included, stay out. An ASSERT, since the next lines index the list.
    ASSERT_EQ (knob->destinations.size(), 2u);
    EXPECT_EQ (knob->destinations[0].connection.parentId, perVoiceRow);
    EXPECT_EQ (knob->destinations[0].connection.source.lock()->id, "LFO1");
    EXPECT_FALSE (knob->destinations[0].connection.isChild);

    // A right click hands the editor the matrix, the list and a way back.
    knob->mouseDown (mouseEvent (*knob, { 5, 5 }, rightButton, { 5, 5 }));
    ASSERT_EQ (communication.calls.size(), 1u);
    EXPECT_EQ (communication.calls[0].matrix, &processor.modMatrixInterface);
    EXPECT_EQ (communication.calls[0].destinations.size(), 2u);
    EXPECT_TRUE (communication.calls[0].hasReopen);
    EXPECT_EQ (communication.calls[0].minimum, 20.0f);
    EXPECT_EQ (communication.calls[0].maximum, 20000.0f);

    // Without rows the popup still opens, with an empty list.
    auto quiet = makeKnob ("FILTERMIX");
    quiet->openRightClickMenu();
    ASSERT_EQ (communication.calls.size(), 2u);
    EXPECT_TRUE (communication.calls[1].destinations.empty());
}

TEST_F (MatrixKnob, OfTwoKnobsWithOneNameOnlyTheLaterIsCalledAndAfterEitherGoesNeither)
{
    for (const bool destroyLater : { false, true })
    {
        SCOPED_TRACE (destroyLater ? "the later knob goes" : "the earlier knob goes");
        auto earlier = makeKnob();
        auto later = makeKnob();

        // The second knob took over the name when it was built, so a call by name reaches it
        // alone.
        processor.modMatrixInterface.callModulationStateCallback ("FILTERFREQ", true);
        EXPECT_FALSE (earlier->isModulated);
        EXPECT_TRUE (later->isModulated);

        (destroyLater ? later : earlier).reset();
        auto& survivor = destroyLater ? earlier : later;
        const bool before = survivor->isModulated;
        // Sends the opposite of the survivor's present state, so a call that still reached it
        // would show. If the earlier knob goes, the survivor is at true and false is sent.
        processor.modMatrixInterface.callModulationStateCallback ("FILTERFREQ", ! before);
        processor.modMatrixInterface.callModulationRefreshCallbacks();
        EXPECT_EQ (survivor->isModulated, before);
    }
}

TEST_F (MatrixKnob, ARefreshFromAnotherThreadDoesItsComponentWorkOnTheMessageThread)
{
    auto knob = makeKnob();
    const auto source = matrixtest::makeValue ("LFO1");
    const auto destination = matrixtest::makeValue ("FILTERFREQ");
    {
        const MatrixLock lock (processor.matrixMutex);
        const RowHandOver::Change change (processor.rowHandOver, lock);
        // Added straight to the list, after the knob was built, so the knob learns of this row
        // only through the refresh that follows.
        processor.connections.add ({ source, destination, false, false, 0.5f, false, 7, processor.modulationRegistry.noneSource });
    }

    std::thread restore ([this] { processor.modMatrixInterface.callModulationRefreshCallbacks(); });
    // Once joined, the callback has returned, and no messages have been run here since. The list
    // must therefore still be empty.
    restore.join();
    EXPECT_TRUE (knob->destinations.empty()) << "the list is rebuilt on the message thread, not on the matrix's";

    knob->poll();
    EXPECT_EQ (knob->destinations.size(), 1u);
    EXPECT_TRUE (knob->isModulated);

    // A knob gone before the next tick is left alone.
    std::thread again ([this] { processor.modMatrixInterface.callModulationRefreshCallbacks(); });
    again.join();
    // Destroyed before any message runs, so whatever the second refresh left pending comes up with
    // its knob already gone. The test passes by getting through the wait.
    knob.reset();
    runMessages (30);
}

TEST_F (MatrixKnob, KnobsComeAndGoWhileTheMatrixCallsThemFromAnotherThread)
{
    std::atomic<bool> stop { false };
    std::atomic<int> calls { 0 };
    std::thread matrix ([&]
    {
        while (! stop)
        {
            // The parity of the count alternates the state sent: false, true, false and so on.
            processor.modMatrixInterface.callModulationStateCallback ("FILTERFREQ", (calls & 1) != 0);
            processor.modMatrixInterface.callModulationRefreshCallbacks();
            ++calls;
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
    });

    // Each round registers and removes both names while the thread keeps calling. Messages run in
    // every twentieth round only, ten times in all, so in the other rounds knobs go with work
    // possibly still pending.
    for (int i = 0; i < 200; ++i)
    {
        auto knob = makeKnob();
        auto other = makeKnob ("FILTERRES");
        if (i % 20 == 0)
            runMessages (1);
    }

    stop = true;
    // Joined before stop and calls go out of scope, as the thread uses both by reference. The
    // messages run afterwards deal with what its last calls left.
    matrix.join();
    runMessages (30);
    EXPECT_GT (calls.load(), 0);
}
