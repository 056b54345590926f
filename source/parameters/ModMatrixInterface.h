#pragma once

#include "parameters/MatrixConnection.h"
#include "parameters/ModulationDestination.h"
#include "parameters/RowHandOver.h"
#include <functional>
#include <map>
#include <mutex>
#include <type_traits>
#include <vector>

// How the editor reads and edits the live modulation matrix without knowing the
// processor. The processor owns exactly one, built right after its connection
// array, and both the array and its matrix mutex stay the processor's: this
// object holds references to them.
//
// Seven callbacks carry requests to the processor (add a row, edit a row: its
// matrix editing fills them) and notifications (matrix changed, amount changed,
// row removed...: the processor re-serialises the matrix into its preset manager
// from onAmountChanged and onConnectionRemoved, the matrix panel rebuilds from
// onMatrixChanged). None is ever empty: each starts as a do-nothing callable.
// Every callback runs synchronously on the caller's thread with matrixMutex held;
// the mutex is recursive, so a callback may call back into this object or into
// the processor's matrix editing. The one exception is callOutsideLock, for the
// editor's own notices on the message thread.
//
// Every modulatable knob registers two callbacks under its parameter ID: one that
// tells it whether it is modulated, one that makes it work that out again. The
// processor's matrix rebuild fires them from whichever thread runs it, the audio
// thread included, while knobs come and go on the message thread, so the maps
// are reached only through the member functions below, which hold matrixMutex.
// Likewise every read and change of the connection array holds it; a change
// holds the gate of the rows the matrix passes run as well (RowHandOver), and
// a read never does, so the passes never wait for one.
class ModMatrixInterface
{
public:
    ModMatrixInterface (MatrixConnectionArray& connections, std::recursive_mutex& matrixMutex, RowHandOver& handOver);

    // Request: add a new, empty row (both arguments are ignored by the processor).
    std::function<void (juce::String, juce::String)> onAddRow;
    // Notification: rows were added, removed or replaced.
    std::function<void()> onMatrixChanged;
    // Notification: a connection to this destination was made by drag and drop.
    std::function<void (juce::String destinationId)> onConnectionDropped;
    // Notification: setConnectionAmount ran.
    std::function<void()> onAmountChanged;
    // Request: give row rowId this source, destination and second source.
    std::function<void (int rowId, juce::String source, juce::String destination, juce::String secondarySource)> onRowEdited;
    // Notification: an amount change or a row edit has finished.
    std::function<void()> onEditFinished;
    // Notification: removeConnection ran.
    std::function<void()> onConnectionRemoved;

    std::recursive_mutex& matrixMutex;
    MatrixConnectionArray& connections;
    RowHandOver& rowsInPlay;

    // Replaces one of the seven callbacks above while audio may already run (the
    // matrix panel coming and going): under matrixMutex, so a rebuild on another
    // thread never calls a callback half assigned. An empty callback puts the
    // do-nothing default back.
    template <typename Signature>
    void installCallback (std::function<Signature>& callback, std::type_identity_t<std::function<Signature>> replacement)
    {
        const std::scoped_lock lock (matrixMutex);
        callback = replacement ? std::move (replacement) : doNothing<Signature>();
    }

    // Message thread: calls one of the callbacks through a copy taken under
    // matrixMutex, without holding the mutex for the call, so the audio thread
    // never waits for the work behind it (the matrix page rebuilding its
    // rows). Installers replace the callbacks on this thread too, so the copy
    // cannot outlive what it calls.
    template <typename... Args>
    void callOutsideLock (std::function<void (Args...)>& callback, std::type_identity_t<Args>... args)
    {
        std::function<void (Args...)> copy;
        {
            const std::scoped_lock lock (matrixMutex);
            copy = callback;
        }
        if (copy)
            copy (args...);
    }

    // Sets the amount of every connection of the row, parent and children alike,
    // exactly as given (1.7 stays 1.7; a value that is not finite is ignored),
    // then fires onAmountChanged and onEditFinished, also for an unknown row.
    void setConnectionAmount (int rowId, float amount);

    // Removes every connection of the row. A value the row modulated that no
    // remaining connection keeps up to date loses its modulation at once, so no
    // parameter stays offset. The knob of the row's destination hears "not
    // modulated" when the last connection to that destination is gone. Fires
    // onMatrixChanged, then onConnectionRemoved, also for an unknown row.
    void removeConnection (int rowId);

    // The same two edits, made only while row rowId still reaches a destination
    // with this ID; otherwise nothing changes and nothing is told. A state
    // restore numbers the rows from 1 again, so an id copied before it (the
    // right-click popup's) may name another knob's row afterwards.
    void setConnectionAmount (int rowId, const juce::String& destinationId, float amount);
    void removeConnection (int rowId, const juce::String& destinationId);

    // Whether any connection, child connections included, still reaches a
    // destination with this ID (exact, case-sensitive).
    bool isDestinationInUse (const juce::String& id) const;

    // Whether any row connection (not a child) reaches a destination with this ID.
    bool isDestinationModulated (const juce::String& id) const;

    // Copies of the rows (not the per-voice copies) that reach a destination
    // with this ID, in the order of the array, all taken under one lock.
    std::vector<ModulationDestination> getRowsOf (const juce::String& id) const;

    // The live array. The reference outlives the lock taken here: a caller that
    // reads through it holds matrixMutex for as long as it does.
    MatrixConnectionArray& getConnections();

    // A knob's two callbacks under its parameter ID; a later knob with the same
    // ID replaces both.
    void setKnobCallbacks (const juce::String& parameterId,
                           std::function<void (bool)> modulationStateCallback,
                           std::function<void()> modulationRefreshCallback);

    // Erases both callbacks of this ID, whichever knob installed them.
    void removeKnobCallbacks (const juce::String& parameterId);

    // Tells the knob of this parameter whether it is modulated, if one is registered.
    void callModulationStateCallback (const juce::String& parameterId, bool isModulated);

    // Makes every registered knob work its modulated state out again, in ID order.
    void callModulationRefreshCallbacks();

private:
    // Whether a row connection (not a child) of this row reaches a destination with this ID.
    bool rowReaches (int rowId, const juce::String& destinationId) const;

    template <typename Signature>
    static std::function<Signature> doNothing()
    {
        return [] (auto&&...) {};
    }

    std::map<juce::String, std::function<void (bool)>> modulationStateCallbacks;
    std::map<juce::String, std::function<void()>> modulationRefreshCallbacks;
};
