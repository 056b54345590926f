#include "processor/EffectPrefaults.h"

#include "processor/MessageThreadRequests.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <pthread.h>

namespace
{
std::atomic<unsigned> forksOfThisProcess { 0 };

// Registered once, the first time an instance asks: the C library runs it in
// the parent before every fork. (Unloading the plug-in unregisters it.)
bool watchForksOfThisProcess() noexcept
{
    static const bool registered = pthread_atfork ([] { forksOfThisProcess.fetch_add (1); }, nullptr, nullptr) == 0;
    return registered;
}
} // namespace

EffectPrefaults::EffectPrefaults (QuorvaneAudioProcessor& processorToUse, MessageThreadRequests& requestsToUse)
    : processor (processorToUse), requests (requestsToUse), writableSinceFork (forkCount())
{
    watchForksOfThisProcess();
    request = requests.addAction ([this] { makeWritableAndApply(); });
}

unsigned EffectPrefaults::forkCount() noexcept
{
    return forksOfThisProcess.load();
}

bool EffectPrefaults::hold (std::uint32_t bits, bool needsMemory) noexcept
{
    // While something waits, what comes after it waits too, so the request
    // sets them in the order they came. (Where forks cannot be watched,
    // every move and switch-on waits for the memory.)
    const bool writable = watchForksOfThisProcess() && writableSinceFork.load() == forkCount();
    if ((writable || ! needsMemory) && waiting.load() == 0)
        return false;

    waiting.fetch_or (bits);
    requests.postAndWake (request);
    return true;
}

bool EffectPrefaults::holdMove() noexcept
{
    return hold (moveBit, true);
}

bool EffectPrefaults::holdSwitch (EffectType effect, bool on) noexcept
{
    return effect != EffectType::blank && hold (1u << (unsigned) effect, on);
}

void EffectPrefaults::markWritable (unsigned forkCountBefore) noexcept
{
    writableSinceFork.store (forkCountBefore);
}

void EffectPrefaults::makeWritableAndApply()
{
    if (waiting.load() == 0)
        return;

    // Counted first: a fork while the pages are made writable leaves the
    // next move waiting again.
    const auto forks = forkCount();
    if (! watchForksOfThisProcess() || writableSinceFork.load() != forks)
    {
        auto& chain = processor.effectChain;
        chain.prefaultForMove();
        for (const auto& effect : EffectChain::parameterIds)
            chain.prefaultForSwitchOn (effect.type);
        writableSinceFork.store (forks);
    }
    apply (waiting.exchange (0));
}

void EffectPrefaults::takeWaitingInBounce()
{
    if (waiting.load (std::memory_order_relaxed) != 0)
        apply (waiting.exchange (0));
}

void EffectPrefaults::apply (std::uint32_t bits)
{
    // The values the parameters hold now: a change made since the one that
    // waited has its say.
    for (const auto& effect : EffectChain::parameterIds)
    {
        const auto index = (unsigned) effect.type;
        if ((bits & (1u << index)) != 0)
            processor.effectChain.setEffectOn (effect.type, processor.effectSwitchValue (effect.type));
    }
    if (bits != 0)
        processor.updateEffectOrder();
}
