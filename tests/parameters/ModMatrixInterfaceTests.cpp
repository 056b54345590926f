/*
 * Drives the interface through which modulation rows are edited and queried. The tests put rows
 * straight into the live connection array, call the interface, then check the array, the order of
 * the notifications and the values the modulation passes leave on the destinations. Array, mutex
 * and values belong to the fixture, so tests that loop over cases have to clear them for each
 * case. Code that touches the array directly beside another thread takes the matrix mutex itself,
 * while calls on the interface are made without it.
 */
#include "parameters/MatrixPasses.h"
#include "parameters/MatrixTestSupport.h"
#include "parameters/ModMatrixInterface.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using matrixtest::addGlobalRow;
using matrixtest::addPerVoiceRow;
using matrixtest::heldElsewhere;
using matrixtest::makeValue;
using matrixtest::VoiceValues;

namespace
{
// The processor's side as far as the interface sees it: the live array and
// its mutex, an LFO and a velocity source, and the cutoff on every voice.
class ModMatrixInterfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // With every source at 1, on the processor's side and on each voice, a row's amount is
        // also its share of the destination's range, so expected sums can be read straight from
        // the amounts.
        for (auto* source : { &lfo, &velocity })
        {
            source->processor->setBaseValue (1.0f);
            for (auto& value : source->perVoice)
                value->setBaseValue (1.0f);
        }
        lfo.processor->isLatestVoiceValue = true;
        velocity.processor->isLatestVoiceValue = true;
    }

    // Records the order of every notification.
    void listenToNotifications()
    {
        // A factory: each call returns a callback that appends its own name to the shared list.
        // The name is kept as a bare pointer, which holds because string literals are passed in.
        auto record = [this] (const char* name) { return [this, name] { heard.push_back (name); }; };
        matrix.onMatrixChanged = record ("matrix changed");
        matrix.onAmountChanged = record ("amount changed");
        matrix.onEditFinished = record ("edit finished");
        matrix.onConnectionRemoved = record ("connection removed");
    }

    // Members are constructed in the order they are declared, so the array, the mutex and the
    // hand-over have to stay above the interface that is built from them.
    MatrixConnectionArray connections;
    std::recursive_mutex matrixMutex;
    RowHandOver rowsInPlay { connections };
    ModMatrixInterface matrix { connections, matrixMutex, rowsInPlay };

    std::shared_ptr<ConnectableValue> none = makeValue ("NONE");
    VoiceValues lfo { "LFO1" };
    VoiceValues velocity { "VELOCITY" };
    VoiceValues cutoff { "FILTERFREQ", 1000.0f, { 20.0f, 20000.0f } };
    std::vector<std::string> heard;
};
} // namespace

TEST_F (ModMatrixInterfaceTest, CallbacksStartAsDoNothingAndStayCallable)
{
    // Every callback needs a target from construction on, because edits notify without anyone
    // having installed one, as the two-thread test below does.
    EXPECT_TRUE (matrix.onAddRow && matrix.onMatrixChanged && matrix.onConnectionDropped && matrix.onAmountChanged
                 && matrix.onRowEdited && matrix.onEditFinished && matrix.onConnectionRemoved);

    matrix.onAddRow ("", "");
    matrix.onMatrixChanged();
    matrix.onConnectionDropped ("FILTERFREQ");
    matrix.onAmountChanged();
    matrix.onRowEdited (3, "LFO1", "FILTERFREQ", "NONE");
    matrix.onEditFinished();
    matrix.onConnectionRemoved();
    EXPECT_TRUE (connections.isEmpty());

    // The matrix panel installs its own and puts the default back when it goes.
    int rebuilds = 0;
    matrix.installCallback (matrix.onMatrixChanged, [&rebuilds] { ++rebuilds; });
    matrix.onMatrixChanged();
    // Installing a null function means "back to the default", not "leave it empty". The call after
    // it must neither fail nor reach the counting lambda, so the count stays at 1.
    matrix.installCallback (matrix.onMatrixChanged, nullptr);
    ASSERT_TRUE (matrix.onMatrixChanged);
    matrix.onMatrixChanged();
    EXPECT_EQ (rebuilds, 1);
}

// The amount is matched to connections by row ID and stored unclamped on the parent and its
// children alike. Both notifications are expected in every case, even when no row has the ID or
// the amount is not a number.
TEST_F (ModMatrixInterfaceTest, SetConnectionAmountChangesEveryConnectionOfTheRowAsGiven)
{
    struct Case
    {
        const char* what;
        int rowId;
        float amount;
        float expectedRowAmount;
    };

    // The expected amount is for row 1 alone. Where the call must change nothing, it is the 0.5
    // the row was built with.
    const Case cases[] = {
        { "parent and all eight children, unclamped", 1, 1.7f, 1.7f },
        { "negative", 1, -0.25f, -0.25f },
        { "a row no connection has", 99, 0.9f, 0.5f },
        { "not a number is ignored", 1, std::numeric_limits<float>::quiet_NaN(), 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connections.clear();
        heard.clear();
        addPerVoiceRow (connections, 1, lfo, cutoff, none, 0.5f);
        addGlobalRow (connections, 2, velocity.processor, cutoff.processor, none, 0.5f);
        listenToNotifications();

        matrix.setConnectionAmount (c.rowId, c.amount);

        // Row 1 takes the first nine places, a parent and eight children, and the global row 2
        // takes the tenth, which must keep its 0.5 whatever happens to row 1.
        ASSERT_EQ (connections.size(), 10);
        for (int index = 0; index < 9; ++index)
            EXPECT_EQ (connections[index].amount, c.expectedRowAmount) << "connection " << index;
        EXPECT_EQ (connections[9].amount, 0.5f);
        EXPECT_EQ (heard, (std::vector<std::string> { "amount changed", "edit finished" }));
    }

    // The passes use the new amount as it is.
    connections.clear();
    addGlobalRow (connections, 2, lfo.processor, cutoff.processor, none, 0.5f);
    matrix.setConnectionAmount (2, 1.7f);
    // A source at 1 times an amount of 1.7 gives a sum of 1.7. A clamp to 1 anywhere on the way
    // would show here. The sum is a share of the range, not yet in the cutoff's units.
    runMatrixPasses (connections, true, true);
    EXPECT_FLOAT_EQ (cutoff.processor->slowSum, 1.7f);
}

// The knob is told "no longer modulated" only when the last row of its destination goes, whereas
// the two general notifications follow every removal call.
TEST_F (ModMatrixInterfaceTest, RemovingTheLastRowOfADestinationTellsItsKnobOnce)
{
    std::vector<bool> knobHeard;
    matrix.setKnobCallbacks ("FILTERFREQ", [&knobHeard] (bool isModulated) { knobHeard.push_back (isModulated); }, [] {});

    addPerVoiceRow (connections, 1, lfo, cutoff, none, 0.5f);
    addGlobalRow (connections, 2, velocity.processor, cutoff.processor, none, 0.5f);
    // This row has another destination, so it must survive the removals and must not count as
    // modulating the cutoff.
    addGlobalRow (connections, 3, lfo.processor, velocity.processor, none, 0.5f);
    listenToNotifications();

    // Removing by row ID takes the parent and its eight children together, so eleven connections
    // become two. Row 2 still modulates the cutoff, so its knob hears nothing.
    matrix.removeConnection (1);
    EXPECT_EQ (connections.size(), 2);
    EXPECT_TRUE (knobHeard.empty());

    // No row has this ID: the array stays as it is and the knob is silent, yet "matrix changed"
    // and "connection removed" are still sent. That is why three pairs are expected below, not
    // two.
    matrix.removeConnection (42);
    EXPECT_EQ (connections.size(), 2);
    EXPECT_TRUE (knobHeard.empty());

    matrix.removeConnection (2);
    ASSERT_EQ (connections.size(), 1);
    EXPECT_EQ (connections[0].parentId, 3);
    EXPECT_EQ (knobHeard, std::vector<bool> { false });

    const std::vector<std::string> threeRemovals { "matrix changed", "connection removed",
                                                   "matrix changed", "connection removed",
                                                   "matrix changed", "connection removed" };
    EXPECT_EQ (heard, threeRemovals);
}

// The cutoff is modulated by the row that goes and, in some cases, by another.
TEST_F (ModMatrixInterfaceTest, RemovingARowNeverLeavesADestinationOffset)
{
    struct Case
    {
        // The cutoff is checked twice: straight after the removal, before any pass has run, and
        // again once the passes have worked on the remaining rows.
        const char* what;
        bool otherSlowRow, otherFastRow, sourceGoneFirst;
        float cutoffRightAfter, cutoffAfterNextRuns;
    };

    // Range 20..20000 (19980 long), base 1000; LFO and velocity at 1, amounts 0.01.
    constexpr float base = 1000.0f, step = 199.8f;
    // One row adds 0.01 * 19980 = 199.8, so two rows hold the cutoff at 1399.6. With the other row
    // in the same pass it stays there until the next run brings it to 1199.8. With the other row
    // in the other pass, the removed share goes at once and 1199.8 shows immediately.
    const Case cases[] = {
        { "no other row: back to the base at once", false, false, false, base, base },
        { "another row in the same pass: no jump, then that row alone", true, false, false, base + 2 * step, base + step },
        { "another row in the other pass: its share stays", false, true, false, base, base + step },
        { "the row's source already gone: its held share goes too", false, false, true, base, base },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connections.clear();
        cutoff.processor->setBaseValue (base);
        // The cutoff outlives the case, so what the previous case's passes left on it has to be
        // wiped before new rows are added.
        cutoff.processor->resetModulation();
        auto goingSource = makeValue ("LFO2", 1.0f);
        goingSource->isLatestVoiceValue = true;
        bool knobToldOff = false;
        // Registering under the same ID replaces the previous case's callback, which refers to a
        // local variable that no longer exists. It has to happen before this case removes
        // anything.
        matrix.setKnobCallbacks ("FILTERFREQ", [&knobToldOff] (bool isModulated) { knobToldOff = ! isModulated; }, [] {});

        addGlobalRow (connections, 1, goingSource, cutoff.processor, none, 0.01f);
        if (c.otherSlowRow)
            addGlobalRow (connections, 2, lfo.processor, cutoff.processor, none, 0.01f);
        if (c.otherFastRow)
            addGlobalRow (connections, 3, velocity.processor, cutoff.processor, none, 0.01f);
        runMatrixPasses (connections, true, true);
        // The source goes while its row is still in the array and the cutoff still holds 1199.8.
        // The removal has to take that share back without a source to read.
        if (c.sourceGoneFirst)
            goingSource.reset();

        matrix.removeConnection (1);
        EXPECT_FLOAT_EQ (cutoff.processor->finalValue, c.cutoffRightAfter);
        EXPECT_EQ (knobToldOff, ! (c.otherSlowRow || c.otherFastRow));

        runMatrixPasses (connections, true, true);
        runMatrixPasses (connections, true, true);
        EXPECT_FLOAT_EQ (cutoff.processor->finalValue, c.cutoffAfterNextRuns);
    }
}

// The two queries differ in what they count: any connection puts a destination in use, but child
// connections alone do not make it modulated.
TEST_F (ModMatrixInterfaceTest, DestinationQueriesCountRowsAndChildrenAsTheyShould)
{
    struct Case
    {
        const char* what;
        bool perVoiceRow, globalRow, parentRemoved;
        bool inUse, modulated;
    };

    const Case cases[] = {
        { "empty matrix", false, false, false, false, false },
        { "a global row", false, true, false, true, true },
        { "a per-voice row", true, false, false, true, true },
        { "children only (parent removed)", true, false, true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connections.clear();
        if (c.perVoiceRow)
            addPerVoiceRow (connections, 1, lfo, cutoff, none, 0.5f);
        if (c.globalRow)
            addGlobalRow (connections, 2, lfo.processor, cutoff.processor, none, 0.5f);
        // A per-voice row adds its parent first, so index 0 is the parent, and the eight children
        // left behind still keep the destination in use.
        if (c.parentRemoved)
            connections.remove (0);

        EXPECT_EQ (matrix.isDestinationInUse ("FILTERFREQ"), c.inUse);
        EXPECT_EQ (matrix.isDestinationModulated ("FILTERFREQ"), c.modulated);
        // IDs are compared exactly, including upper and lower case.
        EXPECT_FALSE (matrix.isDestinationInUse ("filterfreq"));
        EXPECT_FALSE (matrix.isDestinationModulated ("FILTER2FREQ"));
    }

    // A destination that no longer exists counts for neither.
    connections.clear();
    auto goneDestination = makeValue ("FILTER2FREQ");
    addGlobalRow (connections, 3, lfo.processor, goneDestination, none, 0.5f);
    // The row stays in the array, but its destination is gone, so the queries must not match it by
    // anything it remembers.
    goneDestination.reset();
    EXPECT_FALSE (matrix.isDestinationInUse ("FILTER2FREQ"));
    EXPECT_FALSE (matrix.isDestinationModulated ("FILTER2FREQ"));

    EXPECT_EQ (&matrix.getConnections(), &connections);
}

TEST_F (ModMatrixInterfaceTest, KnobCallbacksAreReplacedByIdErasedAndRefreshedInIdOrder)
{
    std::vector<std::string> refreshed;
    auto refreshAs = [&refreshed] (std::string name) { return [&refreshed, name] { refreshed.push_back (name); }; };

    matrix.setKnobCallbacks ("RESONANCE", [] (bool) {}, refreshAs ("resonance"));
    matrix.setKnobCallbacks ("FILTERFREQ", [] (bool) {}, refreshAs ("first cutoff knob"));
    // A second registration under one ID replaces the first, so "first cutoff knob" must never be
    // heard.
    matrix.setKnobCallbacks ("FILTERFREQ", [] (bool) {}, refreshAs ("second cutoff knob"));
    matrix.setKnobCallbacks ("AMOUNT", [] (bool) {}, refreshAs ("amount"));
    // The refresh goes by ID, not by registration: AMOUNT, FILTERFREQ, RESONANCE, although
    // RESONANCE was registered first.
    matrix.callModulationRefreshCallbacks();
    EXPECT_EQ (refreshed, (std::vector<std::string> { "amount", "second cutoff knob", "resonance" }));

    refreshed.clear();
    matrix.removeKnobCallbacks ("FILTERFREQ");
    matrix.callModulationRefreshCallbacks();
    EXPECT_EQ (refreshed, (std::vector<std::string> { "amount", "resonance" }));

    // A knob that unregisters itself while being refreshed breaks nothing.
    refreshed.clear();
    // The callback erases its own entry in the middle of the refresh and records nothing.
    // RESONANCE comes after it, so hearing that once per refresh shows that the walk went on past
    // the erased entry.
    matrix.setKnobCallbacks ("AMOUNT", [] (bool) {}, [&] { matrix.removeKnobCallbacks ("AMOUNT"); });
    matrix.callModulationRefreshCallbacks();
    matrix.callModulationRefreshCallbacks();
    EXPECT_EQ (refreshed, (std::vector<std::string> { "resonance", "resonance" }));
}

TEST_F (ModMatrixInterfaceTest, CallbacksRunWithTheMatrixMutexHeld)
{
    std::vector<std::string> lockedDuring;
    auto noteIfLocked = [this, &lockedDuring] (std::string name) {
        return [this, &lockedDuring, name] {
            // The mutex is recursive, so the thread that holds it could simply lock it again. The
            // check therefore has to ask whether another thread would be shut out.
            if (heldElsewhere (matrixMutex))
                lockedDuring.push_back (name);
        };
    };

    matrix.onAmountChanged = noteIfLocked ("amount changed");
    matrix.onConnectionRemoved = noteIfLocked ("connection removed");
    matrix.onMatrixChanged = noteIfLocked ("matrix changed");
    matrix.setKnobCallbacks ("FILTERFREQ", [&] (bool) { noteIfLocked ("knob state") (); }, noteIfLocked ("knob refresh"));

    addPerVoiceRow (connections, 1, lfo, cutoff, none, 0.5f);
    matrix.setConnectionAmount (1, 0.25f);
    matrix.removeConnection (1);
    matrix.callModulationRefreshCallbacks();

    // A callback run without the lock would be missing from this list. The list also fixes the
    // order within a removal: the knob first, then the matrix, then the removed connection.
    EXPECT_EQ (lockedDuring, (std::vector<std::string> { "amount changed", "knob state", "matrix changed",
                                                          "connection removed", "knob refresh" }));
}

// The audio thread runs the passes and the refreshes while the editor adds,
// changes and removes rows and knobs come and go: nothing may crash, and once
// every row is gone no value may keep an offset.
TEST_F (ModMatrixInterfaceTest, EditsAndReadsFromTwoThreadsAtOnceStayConsistent)
{
    constexpr int edits = 2000;
    std::atomic<bool> editorDone { false };

    std::thread audio ([&] {
        while (! editorDone)
        {
            {
                // The passes are called here with the bare array, so the caller has to hold the
                // mutex. The query and the refresh below are called without it.
                const std::scoped_lock lock (matrixMutex);
                runMatrixPasses (connections, true, true);
            }
            matrix.isDestinationModulated ("FILTERFREQ");
            matrix.callModulationRefreshCallbacks();
        }
    });

    for (int row = 1; row <= edits; ++row)
    {
        {
            const std::scoped_lock lock (matrixMutex);
            addPerVoiceRow (connections, row, row % 2 == 0 ? lfo : velocity, cutoff, none, 0.5f);
        }
        matrix.setKnobCallbacks ("FILTERFREQ", [] (bool) {}, [] {});
        matrix.setConnectionAmount (row, 0.75f);
        // Only this thread adds and removes rows, so the row just added must still be found,
        // whatever the other thread is doing.
        EXPECT_TRUE (matrix.isDestinationInUse ("FILTERFREQ"));
        matrix.removeConnection (row);
        matrix.removeKnobCallbacks ("FILTERFREQ");
    }
    editorDone = true;
    // The other thread uses this function's locals by reference, so it has to end before they do.
    // After the join the array and the values can be read without the mutex.
    audio.join();

    EXPECT_TRUE (connections.isEmpty());
    // The amount went from 0.5 to 0.75 while passes may have run, so the share a voice held could
    // come from either. The removal has to bring each voice back to its base all the same.
    for (const auto& value : cutoff.perVoice)
        EXPECT_FLOAT_EQ (value->finalValue, 1000.0f);
}
