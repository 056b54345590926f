#include "processor/MessageThreadRequests.h"

#include <algorithm>

MessageThreadRequests::MessageThreadRequests() = default;

MessageThreadRequests::~MessageThreadRequests()
{
    stop();
}

std::uint32_t MessageThreadRequests::addAction (std::function<void()> action)
{
    jassert (numActions < maxActions);
    actions[(size_t) numActions] = std::move (action);
    return std::uint32_t { 1 } << numActions++;
}

void MessageThreadRequests::start()
{
    startTimer (intervalMs);
    if (! waker.joinable())
        waker = std::thread ([this] { wakeLoop(); });
}

void MessageThreadRequests::postAndWake (std::uint32_t requests) noexcept
{
    post (requests);
    if (wakeWord.exchange (1, std::memory_order_acq_rel) == 0)
        wakeWord.notify_one();
}

void MessageThreadRequests::wakeLoop()
{
    for (;;)
    {
        wakeWord.wait (0, std::memory_order_acquire);

        // Cleared before the round is asked for: a wake after this asks again,
        // and one before it is taken by this round. The stop is looked at only
        // after the clearing, which reads whatever wake came last: a stop's
        // wake cleared here is seen here, where looking first would let a
        // stop land in between, have its wake cleared, and leave this thread
        // asleep for ever with stop() waiting for it.
        wakeWord.exchange (0, std::memory_order_acq_rel);
        if (stopped.load (std::memory_order_acquire))
            return;
        triggerAsyncUpdate();
    }
}

void MessageThreadRequests::handleAsyncUpdate()
{
    // Then at the quick pace again, for what this round's work asks for next.
    const std::scoped_lock guard (running);
    takeAndRun();
    if (getTimerInterval() != intervalMs && ! stopped.load (std::memory_order_acquire))
        startTimer (intervalMs);
}

bool MessageThreadRequests::runPending()
{
    const std::scoped_lock guard (running);
    return takeAndRun();
}

bool MessageThreadRequests::takeAndRun()
{
    if (stopped.load (std::memory_order_acquire))
        return false;

    // Work asked for while an action runs (an action may ask for another) is
    // taken in the next round, so one call ends even when requests keep coming.
    const auto requests = pending.exchange (0, std::memory_order_acq_rel);
    runActions (requests);
    return requests != 0;
}

void MessageThreadRequests::timerCallback()
{
    // The new interval is set under the lock, so a stop() on another thread
    // either sees it set or keeps the timer from being started again.
    const std::scoped_lock guard (running);
    const auto interval = takeAndRun() ? intervalMs : std::min (idleIntervalMs, getTimerInterval() + intervalMs);
    if (interval != getTimerInterval() && ! stopped.load (std::memory_order_acquire))
        startTimer (interval);
}

void MessageThreadRequests::runActions (std::uint32_t requests)
{
    for (int i = 0; i < numActions; ++i)
        if ((requests & (std::uint32_t { 1 } << i)) != 0 && ! stopped.load (std::memory_order_acquire))
            actions[(size_t) i]();
}

void MessageThreadRequests::runOrPost (std::uint32_t requests)
{
    if (onMessageThread())
        runActions (requests);
    else
        post (requests);
}

void MessageThreadRequests::stop()
{
    stopped.store (true, std::memory_order_release);
    if (waker.joinable())
    {
        wakeWord.store (1, std::memory_order_release);
        wakeWord.notify_one();
        waker.join();
    }
    cancelPendingUpdate();
    stopTimer();
    {
        const std::scoped_lock waitForTick (running);
    }
    // A tick that was running may have set a new interval before it saw the stop.
    stopTimer();
}
