#include "processor/MatrixPassRunner.h"

#include "parameters/MatrixPasses.h"

MatrixPassRunner::MatrixPassRunner (MatrixConnectionArray& connectionsToUse, std::recursive_mutex& mutexToUse) noexcept
    : connections (connectionsToUse), matrixMutex (mutexToUse)
{
}

void MatrixPassRunner::runDuePasses (bool fastDue, bool slowDue, bool waitForLock) noexcept
{
    fastPutOff = fastPutOff || fastDue;
    slowPutOff = slowPutOff || slowDue;

    std::unique_lock lock (matrixMutex, std::defer_lock);
    if (waitForLock)
        lock.lock();
    else if (! lock.try_lock())
        return;

    runMatrixPasses (connections, fastPutOff, slowPutOff);
    fastPutOff = false;
    slowPutOff = false;

    if (afterPasses)
        afterPasses();
}
