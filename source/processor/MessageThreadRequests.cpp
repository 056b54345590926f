#include "processor/MessageThreadRequests.h"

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

void MessageThreadRequests::runPending()
{
    const std::scoped_lock guard (running);
    if (stopped.load (std::memory_order_acquire))
        return;

    // Work asked for while an action runs (an action may ask for another) is
    // taken in the next round, so one call ends even when requests keep coming.
    runActions (pending.exchange (0, std::memory_order_acq_rel));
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
    stopTimer();
    const std::scoped_lock waitForTick (running);
}
