#pragma once

// Watches work that must keep moving: a worker thread counts its steps, and
// a watcher thread of this object looks twenty times a second. A step that has
// not come for stallAfter while the worker is still at work is a stall:
// every thread's stack is reported once, so the log shows where the worker
// waits, and the stall is remembered for the test to fail on. A stall that
// goes on for deadlockAfter is one that nothing will end: the test fails and
// the program aborts instead of hanging until the run's time limit.
//
// The longest time between two steps is kept as well, the figure a test
// prints of how long one call of the worker waited at most.

#include "TestDisplay.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class StallWatch
{
public:
    using Clock = std::chrono::steady_clock;

    StallWatch (std::string workerName, std::chrono::milliseconds stallAfterToUse, std::chrono::seconds deadlockAfterToUse)
        : name (std::move (workerName)), stallAfter (stallAfterToUse), deadlockAfter (deadlockAfterToUse)
    {
        watcher = std::thread ([this] { watch(); });
    }

    ~StallWatch()
    {
        finish();
        {
            const std::scoped_lock lock (mutex);
            stopping = true;
        }
        wake.notify_all();
        watcher.join();
    }

    // The worker: one more step done.
    void step() noexcept
    {
        const auto now = Clock::now().time_since_epoch().count();
        const auto previous = lastStep.exchange (now);
        const auto gap = now - previous;
        auto longest = longestGap.load();
        while (gap > longest && ! longestGap.compare_exchange_weak (longest, gap)) {}
    }

    // The worker: done, nothing more to watch.
    void finish() noexcept { working = false; }

    bool stalled() const noexcept { return stallSeen; }

    // The longest time between two steps (or from the start to the first).
    std::chrono::milliseconds longestWait() const noexcept
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::duration (longestGap.load()));
    }

private:
    void watch()
    {
        std::unique_lock lock (mutex);
        while (! wake.wait_for (lock, std::chrono::milliseconds (50), [this] { return stopping; }))
        {
            if (! working)
                continue;

            const auto waited = Clock::now() - Clock::time_point (Clock::duration (lastStep.load()));
            if (waited >= stallAfter && ! stallSeen)
            {
                stallSeen = true;
                testdisplay::reportEveryThreadsStack (name + " has made no step for "
                                                      + std::to_string (std::chrono::duration_cast<std::chrono::seconds> (waited).count())
                                                      + " s");
            }
            if (waited >= deadlockAfter)
            {
                ADD_FAILURE() << name << " never moved again: a deadlock";
                std::abort();
            }
        }
    }

    const std::string name;
    const std::chrono::milliseconds stallAfter;
    const std::chrono::seconds deadlockAfter;
    std::atomic<Clock::rep> lastStep { Clock::now().time_since_epoch().count() };
    std::atomic<Clock::rep> longestGap { 0 };
    std::atomic<bool> working { true }, stallSeen { false };

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread watcher;
};
