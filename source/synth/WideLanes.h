#pragma once

#include <atomic>

// Whether a unit may run its AVX form: where the processor has AVX and the
// unit's tests have not turned it off to compare both register widths. Each
// unit keeps its own switch, so its tests compare its own two paths.
class WideLanes
{
public:
    // Asked once, as the library loads: the processor does not change under
    // a running process.
    static bool processorHasAvx() noexcept;

    bool inUse() const noexcept { return processorHasAvx() && allowed.load (std::memory_order_relaxed); }
    void allow (bool isAllowed) noexcept { allowed.store (isAllowed, std::memory_order_relaxed); }

private:
    std::atomic<bool> allowed { true };
};
