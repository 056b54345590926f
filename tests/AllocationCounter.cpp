// Replaces the global allocation functions of the test program, and the C
// library's malloc, calloc, realloc and free, with the C library's own plus a
// per-thread counter. Sanitizer builds keep their own allocator and report
// the counter as unavailable.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVANE_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVANE_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef QUORVANE_COUNT_ALLOCATIONS
#define QUORVANE_COUNT_ALLOCATIONS 1
#endif

namespace
{
thread_local long* activeCounter = nullptr;
thread_local long* activeFreeCounter = nullptr;
}

ScopedAllocationCount::ScopedAllocationCount() noexcept : previous (activeCounter), previousFrees (activeFreeCounter)
{
    activeCounter = &allocations;
    activeFreeCounter = &frees;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    activeCounter = previous;
    activeFreeCounter = previousFrees;
}

bool ScopedAllocationCount::isAvailable() noexcept
{
    return QUORVANE_COUNT_ALLOCATIONS != 0;
}

#if QUORVANE_COUNT_ALLOCATIONS
// The C library's own entry points, behind the ones replaced below.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);

namespace
{
void countAllocation() noexcept
{
    if (activeCounter != nullptr)
        ++*activeCounter;
}

void* countedAllocation (std::size_t size) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void countedFree (void* p) noexcept
{
    if (p != nullptr && activeFreeCounter != nullptr)
        ++*activeFreeCounter;
    __libc_free (p);
}
} // namespace

// malloc and its kin are counted too: the framework's buffers take their
// memory from malloc, and so does the C library when a thread first touches
// a loaded plug-in's thread-local storage. The program exports these, so the
// loaded bundle's calls (and the dynamic loader's) land here.
extern "C" void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

extern "C" void free (void* p)
{
    countedFree (p);
}

void* operator new (std::size_t size)
{
    if (void* p = countedAllocation (size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocation (size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocation (size);
}

void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { countedFree (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { countedFree (p); }
#endif
