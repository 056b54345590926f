// The trap behind LockRecord (RealtimeHostSupport.h), defined once for the
// whole test program.
#include "RealtimeHostSupport.h"

#include <cstring>
#include <dlfcn.h>
#include <time.h>

using realtimehost::activeLockRecord;
using realtimehost::activeLockWaits;

// The trap: the program exports it (ENABLE_EXPORTS), so the loaded bundle's
// calls land here first and go on to the C library's own, found once by name
// (the library exports no inner name to call). A try-lock never waits, so
// only the blocking lock is trapped. Where waits are counted, the lock is
// first only tried: one that could not be had at once is a wait, timed
// until it is had (the thread's own preemption in an uncontended lock then
// counts as nothing).
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto libraryLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (activeLockRecord != nullptr)
        activeLockRecord->add (mutex);
    if (activeLockWaits == nullptr || pthread_mutex_trylock (mutex) == 0)
        return activeLockWaits == nullptr ? libraryLock (mutex) : 0;

    // Taken by another thread: how long until it let go, and whose lock it was.
    timespec before {}, after {};
    clock_gettime (CLOCK_MONOTONIC, &before);
    const int result = libraryLock (mutex);
    clock_gettime (CLOCK_MONOTONIC, &after);

    Dl_info caller {};
    const bool byPlugin = dladdr (__builtin_return_address (0), &caller) != 0 && caller.dli_fname != nullptr
                          && std::strstr (caller.dli_fname, ".vst3") != nullptr;
    activeLockWaits->add (byPlugin, (double) (after.tv_sec - before.tv_sec) * 1.0e6
                                        + (double) (after.tv_nsec - before.tv_nsec) / 1.0e3);
    return result;
}
