#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class EffectChain;

// The effects panels' hold on the chain's order callback. The chain calls it
// on whichever thread changed a position or an on switch (the audio thread
// under automation, the host's under a state restore), possibly while the
// panel that listens is being destroyed on the message thread. So the
// function in the chain is installed once and then left alone. Off the
// message thread it only counts the change, which the panels read at their
// editor clock's ticks: the audio thread takes no lock and posts nothing.
// On the message thread it schedules the registered panels' reload under the
// relay's lock, which registering and withdrawing take too, so a panel that
// has withdrawn is never called again.
class EffectOrderRelay
{
public:
    // The relay installed in the chain, installing one first if the chain
    // holds none. Message thread.
    static std::shared_ptr<EffectOrderRelay> of (EffectChain& chain);

    void add (juce::AsyncUpdater& listener);
    void remove (juce::AsyncUpdater& listener);

    // Any thread: counts the change; on the message thread also schedules
    // every registered listener's update.
    void orderChanged();

    // Any thread: how many changes were reported so far.
    std::uint32_t changeCount() const noexcept { return changes.load (std::memory_order_acquire); }

private:
    std::atomic<std::uint32_t> changes { 0 };
    std::mutex lock;
    std::vector<juce::AsyncUpdater*> listeners;
};
