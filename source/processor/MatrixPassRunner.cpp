#include "processor/MatrixPassRunner.h"

#include "parameters/MatrixPasses.h"

MatrixPassRunner::MatrixPassRunner (MatrixConnectionArray& connectionsToUse, std::recursive_mutex& mutexToUse) noexcept
    : connections (connectionsToUse), matrixMutex (mutexToUse)
{
}

void MatrixPassRunner::runDuePasses (bool fastDue, bool slowDue) noexcept
{
    fastPutOff = fastPutOff || fastDue;
    slowPutOff = slowPutOff || slowDue;

    const std::unique_lock lock (matrixMutex, std::try_to_lock);
    if (! lock.owns_lock())
        return;

    runMatrixPasses (connections, fastPutOff, slowPutOff);
    fastPutOff = false;
    slowPutOff = false;

    if (afterPasses)
        afterPasses();
}
