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
}

ScopedAllocationCount::ScopedAllocationCount() noexcept : previous (activeCounter)
{
    activeCounter = &allocations;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    activeCounter = previous;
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

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
#endif
