/*
 * Runs the matrix passes under the rows' gate and carries those that could not run over to a later
 * call.
 */
#include "processor/MatrixPassRunner.h"

#include "parameters/MatrixPasses.h"

MatrixPassRunner::MatrixPassRunner (RowHandOver& handOverToUse) noexcept
    : handOver (handOverToUse)
{
}

void MatrixPassRunner::runDuePasses (bool fastDue, bool slowDue, bool waitForLock) noexcept
{
    // Merged before the gate is tried, so the early return loses nothing: fast missed now, slow
    // due next, and both run then.
    fastPutOff = fastPutOff || fastDue;
    slowPutOff = slowPutOff || slowDue;

    const auto gate = handOver.gateOnAudioThread (waitForLock);
    if (! gate.isHeld())
        return;

    runMatrixPasses (handOver.rowsInPlay (gate), fastPutOff, slowPutOff, firstAfterFreshStart);
    fastPutOff = false;
    slowPutOff = false;
    firstAfterFreshStart = false;

    if (afterPasses)
        afterPasses();
}

void MatrixPassRunner::startAfresh() noexcept
{
    fastPutOff = false;
    slowPutOff = false;
    firstAfterFreshStart = true;
}
