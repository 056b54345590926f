#include "effects/EffectOrderRelay.h"

#include "effects/EffectChain.h"

#include <algorithm>

namespace
{
// The function kept in the chain; recognised by its type when a panel looks
// for the relay.
struct RelayCall
{
    std::shared_ptr<EffectOrderRelay> relay;
    void operator()() const { relay->orderChanged(); }
};
} // namespace

std::shared_ptr<EffectOrderRelay> EffectOrderRelay::installIn (EffectChain& chain)
{
    auto relay = std::make_shared<EffectOrderRelay>();
    chain.onOrderChanged = RelayCall { relay };
    return relay;
}

std::shared_ptr<EffectOrderRelay> EffectOrderRelay::of (const EffectChain& chain)
{
    if (const auto* call = chain.onOrderChanged.target<RelayCall>())
        return call->relay;

    // Not a processor's chain (the processor installs one when it is built):
    // nothing will report to this one, and nothing is written into the chain.
    return std::make_shared<EffectOrderRelay>();
}

void EffectOrderRelay::add (juce::AsyncUpdater& listener)
{
    const std::scoped_lock guard (lock);
    listeners.push_back (&listener);
}

void EffectOrderRelay::remove (juce::AsyncUpdater& listener)
{
    const std::scoped_lock guard (lock);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), &listener), listeners.end());
}

void EffectOrderRelay::orderChanged()
{
    changes.fetch_add (1, std::memory_order_acq_rel);
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;

    const std::scoped_lock guard (lock);
    for (auto* listener : listeners)
        listener->triggerAsyncUpdate();
}
