#pragma once

#include <juce_core/juce_core.h>
#include <mutex>
#include <utility>

// A recursive mutex, held: a token that calls needing one of the engine's
// locks ask for, so the code states the lock they need. A token is made only
// by taking its mutex and holds it for as long as it lives, so a call that
// takes one cannot be reached without the lock; the mutexes are recursive, so
// code already under one takes it again at no cost. A call that knows the
// mutex checks that the token holds that one (guards). Tag tells the
// engine's locks apart, so a token of one is never taken for another:
// - MatrixLock, the processor's matrix mutex: what the calls that hand a
//   voice set over ask for (putting a set aside, arming it, putting the rows
//   on it and carrying the playing notes' rows over);
// - RowHandOver::Gate, the gate of the rows the matrix passes run;
// - TavrinSynthesizer::AsideLock, the synthesizer's lock of the voices set
//   aside and of their exchange.
template <typename Tag>
class HeldLock
{
public:
    // Waits for the mutex.
    explicit HeldLock (std::recursive_mutex& mutex) : lock (mutex) {}

    // The audio thread's way: in real time only tried (the token then may not
    // hold it: isHeld), in a bounce (waitForLock) waited for.
    static HeldLock onAudioThread (std::recursive_mutex& mutex, bool waitForLock) noexcept
    {
        if (waitForLock)
            return HeldLock (std::unique_lock (mutex));
        return HeldLock (std::unique_lock (mutex, std::try_to_lock));
    }

    HeldLock (HeldLock&&) noexcept = default;
    HeldLock& operator= (HeldLock&&) = delete;
    HeldLock (const HeldLock&) = delete;
    HeldLock& operator= (const HeldLock&) = delete;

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
    explicit HeldLock (std::unique_lock<std::recursive_mutex> taken) noexcept : lock (std::move (taken)) {}

    std::unique_lock<std::recursive_mutex> lock;
};

using MatrixLock = HeldLock<struct MatrixLockTag>;
