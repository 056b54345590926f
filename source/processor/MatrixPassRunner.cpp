#include "processor/MatrixPassRunner.h"

#include "parameters/MatrixPasses.h"

MatrixPassRunner::MatrixPassRunner (MatrixConnectionArray& connectionsToUse, std::recursive_mutex& mutexToUse) noexcept
    : connections (connectionsToUse), matrixMutex (mutexToUse)
{
}

std::unique_lock<std::recursive_mutex> MatrixPassRunner::lockOnAudioThread (std::recursive_mutex& matrixMutex,
                                                                          bool waitForLock) noexcept
{
    if (waitForLock)
        return std::unique_lock (matrixMutex);
    return std::unique_lock (matrixMutex, std::try_to_lock);
}

void MatrixPassRunner::runDuePasses (bool fastDue, bool slowDue, bool waitForLock) noexcept
{
    fastPutOff = fastPutOff || fastDue;
    slowPutOff = slowPutOff || slowDue;

    const auto lock = lockOnAudioThread (matrixMutex, waitForLock);
    if (! lock.owns_lock())
        return;

    runMatrixPasses (connections, fastPutOff, slowPutOff);
    fastPutOff = false;
    slowPutOff = false;

    if (afterPasses)
        afterPasses();
}
