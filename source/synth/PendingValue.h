#pragma once

#include <atomic>

// A one-slot mailbox for a setting that a parameter listener (any thread) hands to
// the audio thread. The listener posts whole values; the audio thread takes the
// latest one between two samples and applies it together with everything derived
// from it, so the DSP never sees half of an update and never waits. A value
// posted twice before it is taken is applied once, as the later value.
template <typename ValueType>
class PendingValue
{
    static_assert (std::atomic<ValueType>::is_always_lock_free);

public:
    void post (ValueType newValue) noexcept
    {
        value.store (newValue, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release);
    }

    // True when a value was waiting; it is then in `result`.
    bool take (ValueType& result) noexcept
    {
        if (! pending.load (std::memory_order_relaxed) || ! pending.exchange (false, std::memory_order_acquire))
            return false;

        result = value.load (std::memory_order_relaxed);
        return true;
    }

    bool isPending() const noexcept { return pending.load (std::memory_order_relaxed); }

private:
    std::atomic<ValueType> value {};
    std::atomic<bool> pending { false };
};
