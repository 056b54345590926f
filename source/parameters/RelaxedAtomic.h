#pragma once

#include <atomic>

// One field that the audio thread, the message thread and the host's threads
// may touch at the same time: every read sees a whole old or new value, and no
// ordering between fields is promised (relaxed). It reads and assigns like the
// plain type so the code that uses it stays readable, and it copies by value so
// the objects holding such fields stay copyable.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial = T {}) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load());
        return *this;
    }

    RelaxedAtomic& operator= (T newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    T load() const noexcept              { return value.load (std::memory_order_relaxed); }
    void store (T newValue) noexcept     { value.store (newValue, std::memory_order_relaxed); }
    operator T() const noexcept          { return load(); }

private:
    static_assert (std::atomic<T>::is_always_lock_free, "audio-thread fields must never lock");
    std::atomic<T> value;
};
