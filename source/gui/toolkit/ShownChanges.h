#pragma once

#include "gui/toolkit/EditorClock.h"

#include <atomic>
#include <cstdint>

// The change count of the editors' polled controls (knobs, toggles, the
// controls kept in step with parameters): it moves with every write of a
// value a knob shows and whenever a control stores something from another
// thread for its next tick. Controls register their ticks with it, so an
// editor whose values sit still polls none of them. Process-wide: a change in
// one instance wakes the controls of every open editor once, which costs what
// polling did before.
class ShownChanges
{
public:
    // Any thread, lock-free: call after storing what the next tick should find.
    static void note() noexcept { noted.fetch_add (1, std::memory_order_release); }

    // The gate for EditorTick and EditorClock::add.
    static std::uint32_t count() noexcept;
    static constexpr EditorClock::ChangeCount gate = &count;

private:
    static std::atomic<std::uint32_t> noted;
};
