#include "parameters/MatrixPasses.h"

namespace
{
// The fast pass recomputes a destination only when its total sum moved; NaN on
// either side counts as moved.
bool sumMoved (const ConnectableValue& value) noexcept
{
    const float sum = value.slowSum + value.fastSum;
    return ! (sum == value.lastSum.load());
}

void runFastPass (MatrixConnectionArray& connections) noexcept
{
    for (auto& connection : connections)
    {
        if (! connection.fast)
            continue;

        const auto source = connection.source.lock();
        const auto destination = connection.destination.lock();
        const auto secondary = connection.secondarySource.lock();
        if (source == nullptr || destination == nullptr || secondary == nullptr)
            continue;

        if (! destination->fastClearedThisPass)
            destination->clearSum (true);

        connection.applyTo (*source, *destination, *secondary, true);
        connection.ramp.getNextValue();

        if (sumMoved (*destination))
            destination->recomputeFinalValue();
    }

    for (auto& connection : connections)
        if (connection.fast)
            if (const auto destination = connection.destination.lock())
                destination->fastClearedThisPass = false;
}

void runSlowPass (MatrixConnectionArray& connections) noexcept
{
    for (auto& connection : connections)
    {
        if (connection.fast)
            continue;

        const auto source = connection.source.lock();
        const auto destination = connection.destination.lock();
        if (source == nullptr || destination == nullptr)
            continue;

        // A disabled connection, or one whose second source is gone, adds
        // nothing but still zeroes the sum, so a destination left only with such
        // connections falls back to its base.
        if (! destination->slowClearedThisPass)
            destination->clearSum (false);

        if (const auto secondary = connection.secondarySource.lock())
            connection.applyTo (*source, *destination, *secondary, false);

        connection.ramp.getNextValue();
        destination->recomputeFinalValue();
    }

    for (auto& connection : connections)
        if (const auto destination = connection.destination.lock())
            destination->slowClearedThisPass = false;
}
} // namespace

void runMatrixPasses (MatrixConnectionArray& connections, bool fastDue, bool slowDue) noexcept
{
    // Only a fast pass sets the fast cleared-this-pass flags, and it clears them
    // again before it returns, so when no fast pass is due there is nothing to
    // reset and the walk is skipped.
    if (fastDue)
        runFastPass (connections);

    if (slowDue)
        runSlowPass (connections);
}
