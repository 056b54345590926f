#pragma once

#include <juce_events/juce_events.h>
#include <memory>
#include <mutex>
#include <vector>

class EffectChain;

// The effects panels' hold on the chain's order callback. The chain calls it
// on whichever thread changed a position or an on switch (the host's under
// automation or a state restore), possibly while the panel that listens is
// being destroyed on the message thread. So the function in the chain is
// installed once and then left alone, and it forwards under one lock to the
// panels registered now, which only schedule their reload: registering,
// withdrawing and calling all take that lock, and a panel that has withdrawn
// is never called again.
class EffectOrderRelay
{
public:
    // The relay installed in the chain, installing one first if the chain
    // holds none. Message thread.
    static std::shared_ptr<EffectOrderRelay> of (EffectChain& chain);

    void add (juce::AsyncUpdater& listener);
    void remove (juce::AsyncUpdater& listener);

    // Any thread: schedules every registered listener's update.
    void orderChanged();

private:
    std::mutex lock;
    std::vector<juce::AsyncUpdater*> listeners;
};
