#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

// One callback slot of a ConnectableValue that the editor fills. The editor
// installs and replaces it on the message thread while the value fires it on
// whichever thread wrote the value (the host's automation thread, the audio
// thread, a thread editing the matrix). A call holds the slot's lock for its
// whole duration and a replacement takes the same lock, so once a replacement
// has returned no thread is still running, or will run, the callback it
// replaced: an editor can close in the middle of automation and its
// attachments are never called after they are gone.
//
// The lock is recursive so that a callback may fire the same slot again on its
// own thread. Replacing a slot from inside its own callback is not supported.
// Most values (every voice's own copies, the sources) never get a callback: an
// empty slot is passed by an atomic flag without taking the lock.
template <typename... Args>
class ValueHook
{
public:
    using Function = std::function<void (Args...)>;

    ValueHook() = default;

    // A copy calls what the original calls (a copied value keeps its hooks).
    ValueHook (const ValueHook& other) { *this = other.copyFunction(); }
    ValueHook& operator= (const ValueHook& other) { return *this = other.copyFunction(); }

    // Installs (or, with an empty function, removes) the callback.
    ValueHook& operator= (Function replacement)
    {
        {
            const std::scoped_lock lock (mutex);
            std::swap (function, replacement);
            installed.store (static_cast<bool> (function), std::memory_order_release);
        }
        // The replaced callback is destroyed here, outside the lock: what it
        // captured may take locks of its own when it goes.
        return *this;
    }

    // Calls the callback, if one is installed, on the calling thread.
    void operator() (Args... args) const
    {
        if (! installed.load (std::memory_order_acquire))
            return;

        const std::scoped_lock lock (mutex);
        if (function)
            function (args...);
    }

    explicit operator bool() const
    {
        const std::scoped_lock lock (mutex);
        return static_cast<bool> (function);
    }

private:
    Function copyFunction() const
    {
        const std::scoped_lock lock (mutex);
        return function;
    }

    mutable std::recursive_mutex mutex;
    Function function;
    std::atomic<bool> installed { false };
};
