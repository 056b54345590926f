// Replaces the global allocation functions of the test program with malloc/free
// plus a per-thread counter. Sanitizer builds keep their own allocator and report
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
namespace
{
void* countedAllocation (std::size_t size) noexcept
{
    if (activeCounter != nullptr)
        ++*activeCounter;
    return std::malloc (size == 0 ? 1 : size);
}

void countedFree (void* p) noexcept
{
    if (p != nullptr && activeFreeCounter != nullptr)
        ++*activeFreeCounter;
    std::free (p);
}
} // namespace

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
