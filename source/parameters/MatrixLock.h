#pragma once

#include <juce_core/juce_core.h>
#include <mutex>
#include <utility>

// The processor's matrix mutex, held: what the calls that hand a voice set
// over ask for (putting a set aside, arming it, taking it in, putting the rows
// on it and carrying the playing notes' rows over). A token is made only by
// taking the mutex and holds it for as long as it lives, so a call that takes
// one cannot be reached without the lock; the mutex is recursive, so code
// already under it takes it again at no cost. A call that knows the mutex
// checks that the token holds that one (guards).
class MatrixLock
{
public:
    // Waits for the mutex.
    explicit MatrixLock (std::recursive_mutex& mutex) : lock (mutex) {}

    // The audio thread's way: in real time only tried (the token then may not
    // hold it: isHeld), in a bounce (waitForLock) waited for.
    static MatrixLock onAudioThread (std::recursive_mutex& mutex, bool waitForLock) noexcept
    {
        if (waitForLock)
            return MatrixLock (std::unique_lock (mutex));
        return MatrixLock (std::unique_lock (mutex, std::try_to_lock));
    }

    MatrixLock (MatrixLock&&) noexcept = default;
    MatrixLock& operator= (MatrixLock&&) = delete;
    MatrixLock (const MatrixLock&) = delete;
    MatrixLock& operator= (const MatrixLock&) = delete;

    bool isHeld() const noexcept { return lock.owns_lock(); }
    bool guards (const std::recursive_mutex& mutex) const noexcept { return lock.owns_lock() && lock.mutex() == &mutex; }

    // What a call given the token checks (in a debug build): that it holds
    // the lock, and where the call knows it, that it is that mutex.
    void check() const noexcept { jassert (isHeld()); }
    void check (const std::recursive_mutex& mutex) const noexcept
    {
        jassert (guards (mutex));
        juce::ignoreUnused (mutex);
    }

private:
    explicit MatrixLock (std::unique_lock<std::recursive_mutex> taken) noexcept : lock (std::move (taken)) {}

    std::unique_lock<std::recursive_mutex> lock;
};
