#pragma once

// Counts the heap allocations (operator new) the calling thread makes while an
// instance is alive: how tests show that an audio path allocates nothing. The
// count is unavailable under the sanitizers, which bring their own allocator.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    long count() const noexcept { return allocations; }
    static bool isAvailable() noexcept;

private:
    long allocations = 0;
    long* previous = nullptr;
};
