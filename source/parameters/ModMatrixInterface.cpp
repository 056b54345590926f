#include "parameters/ModMatrixInterface.h"
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
bool reachesDestinationWithId (const MatrixConnection& connection, const juce::String& id)
{
    const auto destination = connection.destination.lock();
    return destination != nullptr && destination->id == id;
}

// Whether the passes still visit this connection and so keep the sums of its
// destination (in the connection's own pass) up to date.
bool keepsDestinationUpToDate (const MatrixConnection& connection, const ConnectableValue& value)
{
    const auto destination = connection.destination.lock();
    if (destination.get() != &value || connection.source.expired())
        return false;

    return ! connection.fast || ! connection.secondarySource.expired();
}

// One value that a removed row touched, and the pass whose sum the row fed if
// the value was the row's destination.
struct TouchedValue
{
    std::shared_ptr<ConnectableValue> value;
    bool wasDestination = false;
    bool fastPass = false;
};
} // namespace

ModMatrixInterface::ModMatrixInterface (MatrixConnectionArray& connectionsToUse, std::recursive_mutex& mutexToUse,
                                        RowHandOver& handOver)
    : onAddRow (doNothing<void (juce::String, juce::String)>()),
      onMatrixChanged (doNothing<void()>()),
      onConnectionDropped (doNothing<void (juce::String)>()),
      onAmountChanged (doNothing<void()>()),
      onRowEdited (doNothing<void (int, juce::String, juce::String, juce::String)>()),
      onEditFinished (doNothing<void()>()),
      onConnectionRemoved (doNothing<void()>()),
      matrixMutex (mutexToUse),
      connections (connectionsToUse),
      rowsInPlay (handOver)
{
}

void ModMatrixInterface::setConnectionAmount (int rowId, float amount)
{
    const MatrixLock lock (matrixMutex);

    // Amounts are unbounded on purpose, but a NaN or infinite one would turn the
    // destination's sum, and with it the sound, into garbage until the row went.
    if (std::isfinite (amount))
    {
        const RowHandOver::Change change (rowsInPlay, lock);
        for (auto& connection : connections)
            if (connection.parentId == rowId)
                connection.amount = amount;
    }

    if (onAmountChanged)
        onAmountChanged();
    if (onEditFinished)
        onEditFinished();
}

void ModMatrixInterface::removeConnection (int rowId)
{
    const MatrixLock lock (matrixMutex);
    std::optional<RowHandOver::Change> change;
    change.emplace (rowsInPlay, lock);

    juce::String removedDestinationId;
    std::vector<TouchedValue> touched;

    for (int index = connections.size(); --index >= 0;)
    {
        const auto& connection = connections.getReference (index);
        if (connection.parentId != rowId)
            continue;

        auto source = connection.source.lock();
        auto destination = connection.destination.lock();
        auto secondary = connection.secondarySource.lock();

        // Walking downwards, the lowest position wins: a per-voice row's parent.
        if (destination != nullptr)
        {
            removedDestinationId = destination->id;
            touched.push_back ({ std::move (destination), true, connection.fast });
        }
        if (source != nullptr)
            touched.push_back ({ std::move (source), false, false });
        if (secondary != nullptr)
            touched.push_back ({ std::move (secondary), false, false });

        connections.remove (index);
    }

    // A sum that no pass visits any more keeps the removed row's contribution for
    // good, so such a value is reset. One that a remaining connection keeps up to
    // date in the same pass is left alone: resetting it would drop that other
    // row's modulation until its pass came round again, an audible jump.
    const auto keptUpToDate = [this] (const ConnectableValue& value, std::optional<bool> inFastPass)
    {
        for (const auto& connection : connections)
            if ((! inFastPass || connection.fast == *inFastPass) && keepsDestinationUpToDate (connection, value))
                return true;
        return false;
    };

    std::vector<const ConnectableValue*> alreadyReset;
    for (const auto& entry : touched)
    {
        auto& value = *entry.value;
        const bool staleSum = ! keptUpToDate (value, entry.wasDestination ? std::optional (entry.fastPass)
                                                                          : std::nullopt);
        if (! staleSum || std::find (alreadyReset.begin(), alreadyReset.end(), &value) != alreadyReset.end())
            continue;

        alreadyReset.push_back (&value);
        value.resetModulation();

        if (entry.wasDestination)
        {
            if (value.onModulatedValueChanged)
                value.onModulatedValueChanged();
            value.setDisplayValue (0.0f);
        }
    }

    // The passes run what is left; the knob and the editor hear of it after.
    change.reset();

    if (removedDestinationId.isNotEmpty() && ! isDestinationInUse (removedDestinationId))
        callModulationStateCallback (removedDestinationId, false);

    if (onMatrixChanged)
        onMatrixChanged();
    if (onConnectionRemoved)
        onConnectionRemoved();
}

void ModMatrixInterface::setConnectionAmount (int rowId, const juce::String& destinationId, float amount)
{
    const std::scoped_lock lock (matrixMutex);
    if (rowReaches (rowId, destinationId))
        setConnectionAmount (rowId, amount);
}

void ModMatrixInterface::removeConnection (int rowId, const juce::String& destinationId)
{
    const std::scoped_lock lock (matrixMutex);
    if (rowReaches (rowId, destinationId))
        removeConnection (rowId);
}

bool ModMatrixInterface::rowReaches (int rowId, const juce::String& destinationId) const
{
    const std::scoped_lock lock (matrixMutex);
    return std::any_of (connections.begin(), connections.end(), [rowId, &destinationId] (const MatrixConnection& connection)
    {
        return connection.parentId == rowId && ! connection.isChild && reachesDestinationWithId (connection, destinationId);
    });
}

bool ModMatrixInterface::isDestinationInUse (const juce::String& id) const
{
    const std::scoped_lock lock (matrixMutex);

    for (const auto& connection : connections)
        if (reachesDestinationWithId (connection, id))
            return true;
    return false;
}

bool ModMatrixInterface::isDestinationModulated (const juce::String& id) const
{
    const std::scoped_lock lock (matrixMutex);

    for (const auto& connection : connections)
        if (! connection.isChild && reachesDestinationWithId (connection, id))
            return true;
    return false;
}

std::vector<ModulationDestination> ModMatrixInterface::getRowsOf (const juce::String& id) const
{
    std::vector<ModulationDestination> rows;

    // The whole walk holds the mutex: the array may change on another thread
    // between two elements.
    const std::scoped_lock lock (matrixMutex);
    for (const auto& connection : connections)
        if (! connection.isChild && reachesDestinationWithId (connection, id))
            rows.push_back ({ connection });
    return rows;
}

MatrixConnectionArray& ModMatrixInterface::getConnections()
{
    const std::scoped_lock lock (matrixMutex);
    return connections;
}

void ModMatrixInterface::setKnobCallbacks (const juce::String& parameterId,
                                           std::function<void (bool)> modulationStateCallback,
                                           std::function<void()> modulationRefreshCallback)
{
    const std::scoped_lock lock (matrixMutex);
    modulationStateCallbacks[parameterId] = std::move (modulationStateCallback);
    modulationRefreshCallbacks[parameterId] = std::move (modulationRefreshCallback);
}

void ModMatrixInterface::removeKnobCallbacks (const juce::String& parameterId)
{
    const std::scoped_lock lock (matrixMutex);
    modulationStateCallbacks.erase (parameterId);
    modulationRefreshCallbacks.erase (parameterId);
}

void ModMatrixInterface::callModulationStateCallback (const juce::String& parameterId, bool isModulated)
{
    const std::scoped_lock lock (matrixMutex);

    const auto entry = modulationStateCallbacks.find (parameterId);
    if (entry == modulationStateCallbacks.end() || ! entry->second)
        return;

    // Called through a copy: the callback may replace or erase its own entry.
    const auto callback = entry->second;
    callback (isModulated);
}

void ModMatrixInterface::callModulationRefreshCallbacks()
{
    const std::scoped_lock lock (matrixMutex);

    // Walked by key rather than by iterator, and each called through a copy, so
    // a callback that registers or erases knobs on this thread breaks nothing.
    for (auto entry = modulationRefreshCallbacks.begin(); entry != modulationRefreshCallbacks.end();)
    {
        const auto parameterId = entry->first;
        if (const auto callback = entry->second)
            callback();
        entry = modulationRefreshCallbacks.upper_bound (parameterId);
    }
}
