#pragma once

// Counts the heap allocations (operator new, malloc, calloc, realloc) and
// frees (operator delete, free) the calling thread makes while an instance is
// alive: how tests show that an audio path allocates and frees nothing. The
// counts are unavailable under the sanitizers, which bring their own
// allocator.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    long count() const noexcept { return allocations; }
    long freed() const noexcept { return frees; }
    static bool isAvailable() noexcept;

private:
    long allocations = 0, frees = 0;
    long* previous = nullptr;
    long* previousFrees = nullptr;
};
