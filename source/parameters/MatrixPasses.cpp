#include "parameters/MatrixPasses.h"

#include <memory>

namespace
{
// The fast pass recomputes a destination only when its total sum moved; NaN on
// either side counts as moved.
bool sumMoved (const ConnectableValue& value) noexcept
{
    const float sum = value.slowSum + value.fastSum;
    return ! (sum == value.lastSum.load());
}

// A value a pass made strong, kept for the connections after it: neighbours
// mostly name the same second source ("NONE") and often the same source or
// destination, so a value is made strong once per run of connections that
// name it rather than once per connection. Each conversion is a locked add on
// the value's shared count, which a thread building rows that name the same
// values (a preset load) touches at the same time; fewer of them keep a pass
// as cheap while a load runs as at any other time. Every value has a control
// block of its own (none is made by aliasing another's), so one that shares
// the held value's owner is the held value.
class HeldValue
{
public:
    ConnectableValue* from (const std::weak_ptr<ConnectableValue>& weak) noexcept
    {
        if (held == nullptr || weak.owner_before (held) || held.owner_before (weak))
            held = weak.lock();
        return held.get();
    }

private:
    std::shared_ptr<ConnectableValue> held;
};

struct HeldValues
{
    HeldValue source, destination, secondary;
};

using PassRows = std::span<MatrixConnection>;

void runFastPass (PassRows rows, HeldValues& held, bool atOnce) noexcept
{
    for (auto& connection : rows)
    {
        if (! connection.fast)
            continue;

        auto* const source = held.source.from (connection.source);
        auto* const destination = held.destination.from (connection.destination);
        auto* const secondary = held.secondary.from (connection.secondarySource);
        if (source == nullptr || destination == nullptr || secondary == nullptr)
            continue;

        if (! destination->fastClearedThisPass)
            destination->clearSum (true);

        connection.applyTo (*source, *destination, *secondary, true, atOnce);
        connection.ramp.getNextValue();

        if (sumMoved (*destination))
            destination->recomputeFinalValue();
    }

    for (auto& connection : rows)
        if (connection.fast)
            if (auto* const destination = held.destination.from (connection.destination))
                destination->fastClearedThisPass = false;
}

void runSlowPass (PassRows rows, HeldValues& held, bool atOnce) noexcept
{
    for (auto& connection : rows)
    {
        if (connection.fast)
            continue;

        auto* const source = held.source.from (connection.source);
        auto* const destination = held.destination.from (connection.destination);
        if (source == nullptr || destination == nullptr)
            continue;

        // A disabled connection, or one whose second source is gone, adds
        // nothing but still zeroes the sum, so a destination left only with such
        // connections falls back to its base.
        if (! destination->slowClearedThisPass)
            destination->clearSum (false);

        if (auto* const secondary = held.secondary.from (connection.secondarySource))
            connection.applyTo (*source, *destination, *secondary, false, atOnce);

        connection.ramp.getNextValue();
        destination->recomputeFinalValue();
    }

    for (auto& connection : rows)
        if (auto* const destination = held.destination.from (connection.destination))
            destination->slowClearedThisPass = false;
}
} // namespace

void runMatrixPasses (MatrixConnectionArray& connections, bool fastDue, bool slowDue, bool atOnce) noexcept
{
    runMatrixPasses (std::span<MatrixConnection> (connections.data(), (size_t) connections.size()), fastDue, slowDue, atOnce);
}

void runMatrixPasses (std::span<MatrixConnection> rows, bool fastDue, bool slowDue, bool atOnce) noexcept
{
    HeldValues held;

    // Only a fast pass sets the fast cleared-this-pass flags, and it clears them
    // again before it returns, so when no fast pass is due there is nothing to
    // reset and the walk is skipped.
    if (fastDue)
        runFastPass (rows, held, atOnce);

    if (slowDue)
        runSlowPass (rows, held, atOnce);
}
