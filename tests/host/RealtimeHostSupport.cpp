// The trap behind LockRecord (RealtimeHostSupport.h), defined once for the
// whole test program.
#include "RealtimeHostSupport.h"

#include <dlfcn.h>

using realtimehost::activeLockRecord;

// The trap: the program exports it (ENABLE_EXPORTS), so the loaded bundle's
// calls land here first and go on to the C library's own, found once by name
// (the library exports no inner name to call). A try-lock never waits, so
// only the blocking lock is trapped.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    static const auto libraryLock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (activeLockRecord != nullptr)
        activeLockRecord->add (mutex);
    return libraryLock (mutex);
}

