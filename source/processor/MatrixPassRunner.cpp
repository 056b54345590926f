#include "processor/MatrixPassRunner.h"

#include "parameters/MatrixLock.h"
#include "parameters/MatrixPasses.h"

MatrixPassRunner::MatrixPassRunner (MatrixConnectionArray& connectionsToUse, RowHandOver& handOverToUse,
                                    std::recursive_mutex& mutexToUse) noexcept
    : connections (connectionsToUse), handOver (handOverToUse), matrixMutex (mutexToUse)
{
}

void MatrixPassRunner::runDuePasses (bool fastDue, bool slowDue, bool waitForLock) noexcept
{
    fastPutOff = fastPutOff || fastDue;
    slowPutOff = slowPutOff || slowDue;

    const auto lock = MatrixLock::onAudioThread (matrixMutex, waitForLock);
    if (! lock.isHeld())
        return;

    runMatrixPasses (connections, handOver.rowsInPlay (lock), fastPutOff, slowPutOff);
    fastPutOff = false;
    slowPutOff = false;

    if (afterPasses)
        afterPasses();
}

void MatrixPassRunner::startAfresh() noexcept
{
    fastPutOff = false;
    slowPutOff = false;
}
