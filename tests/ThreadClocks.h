#pragma once

// What the calling thread has spent so far, for tests and benchmarks that
// time a block on the thread that plays it: its own CPU clock, and the page
// faults it has taken (the kernel's count, both kinds).

#include <ctime>
#include <sys/resource.h>

namespace threadclocks
{
inline double cpuMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

inline long pageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}
} // namespace threadclocks
