#include "gui/toolkit/ShownChanges.h"

#include "parameters/ConnectableValue.h"

std::atomic<std::uint32_t> ShownChanges::noted { 0 };

std::uint32_t ShownChanges::count() noexcept
{
    // A sum moves whenever either term does (until both wrap together, some
    // four billion writes apart within one tick).
    return ConnectableValue::shownWriteCount() + noted.load (std::memory_order_acquire);
}
