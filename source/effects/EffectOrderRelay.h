#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class EffectChain;

// How the effects panels hear the chain's order callback. The chain calls it
// on whichever thread changed a position or an on switch (the audio thread
// under automation, the host's under a state restore) at any time, so the
// function in the chain is written once, when the processor is built and
// before any audio runs, and never again: panels register with the relay it
// calls, never with the chain. Off the message thread the relay only counts
// the change, which the panels read at their editor clock's ticks: the audio
// thread takes no lock and posts nothing. On the message thread it schedules
// the registered panels' reload under the relay's lock, which registering and
// withdrawing take too, so a panel that has withdrawn is never called again.
class EffectOrderRelay
{
public:
    // Makes a relay the chain's order callback. The processor's construction,
    // before anything can call the callback.
    static std::shared_ptr<EffectOrderRelay> installIn (EffectChain& chain);

    // The relay the chain calls; reads the callback, never writes it. A chain
    // built without one gets a relay of its own that it never calls.
    static std::shared_ptr<EffectOrderRelay> of (const EffectChain& chain);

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
