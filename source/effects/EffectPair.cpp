/*
 * Keeps one effect playing across interchangeable slots by moving liveIndex and two sets of flags,
 * never the slots themselves. A slot that stops being live either rings until endRingOut or is
 * cleared by clearSome over several calls, and counts as a spare again once it holds nothing.
 * Lending and swapping rely on a spare or a ringing slot being there, which the caller makes sure
 * of first.
 */
#include "effects/EffectPair.h"

EffectPair::EffectPair (EffectType effect)
    : slots { Effect (effectName (effect), (int) effect), Effect (effectName (effect), (int) effect),
              Effect (effectName (effect), (int) effect), Effect (effectName (effect), (int) effect) }
{
    static_assert (numSlots == 4, "the list above names each slot");
}

bool EffectPair::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    auto accepted = true;
    // The slot's call stands before the &&, so one that refuses does not keep the later ones from
    // being prepared.
    for (auto& slot : slots)
        accepted = slot.prepareToPlay (sampleRate, maximumBlockSize, numChannels) && accepted;

    startAsNew();
    return accepted;
}

void EffectPair::reset() noexcept
{
    for (auto& slot : slots)
        slot.reset();

    startAsNew();
}

int EffectPair::ringingSlots() const noexcept
{
    int count = 0;
    for (const auto r : ringing)
        count += r ? 1 : 0;
    return count;
}

bool EffectPair::makeLiveEmpty() noexcept
{
    if (live().holdsNothing())
    {
        // (a reverb's rings read as empty already; it zeroes the rest itself)
        clearing[(size_t) liveIndex] = false;
        return true;
    }

    const auto spare = freeSpare();
    if (spare < 0)
        return false;

    goOnOn (spare);
    return true;
}

void EffectPair::clearLive() noexcept
{
    // A clearing under way is left to go on rather than begun again.
    if (! clearing[(size_t) liveIndex] && ! live().holdsNothing())
        startClearing (liveIndex);
}

int EffectPair::freeSpare() const noexcept
{
    for (int k = 0; k < numSlots; ++k)
        if (k != liveIndex && ! ringing[(size_t) k] && slots[(size_t) k].holdsNothing())
            return k;
    return -1;
}

bool EffectPair::freesASpare() noexcept
{
    bool freeing = false;
    for (int k = 0; k < numSlots; ++k)
    {
        if (k == liveIndex || ringing[(size_t) k])
            continue;
        if (! clearing[(size_t) k] && ! slots[(size_t) k].holdsNothing())
            startClearing (k);
        freeing = freeing || clearing[(size_t) k];
    }
    return freeing;
}

Effect& EffectPair::lendLive() noexcept
{
    const auto spare = freeSpare();
    // Callers ask canLendLive first: without a spare the index is -1, which names no slot.
    jassert (spare >= 0);
    const auto lent = liveIndex;
    goOnOn (spare);
    ringing[(size_t) lent] = true;
    return slots[(size_t) lent];
}

Effect& EffectPair::swapWithRingOut (const Effect& ringingSlot) noexcept
{
    const auto back = indexOf (ringingSlot), lent = liveIndex;
    jassert (ringing[(size_t) back]);
    // Only the roles change: nothing is cleared, so the returning slot goes on with what its lines
    // still hold.
    ringing[(size_t) back] = false;
    ringing[(size_t) lent] = true;
    liveIndex = back;
    return slots[(size_t) lent];
}

void EffectPair::endRingOut (const Effect& ringingSlot) noexcept
{
    const auto index = indexOf (ringingSlot);
    jassert (ringing[(size_t) index]);
    ringing[(size_t) index] = false;
    startClearing (index);
}

int EffectPair::clearSome (int maxSamples) noexcept
{
    int zeroed = 0;
    for (size_t k = 0; k < slots.size(); ++k)
    {
        // The slots share one budget. With maxSamples 1000, a slot that zeroes 300 is finished and
        // leaves 700 for the next; one that zeroes all it was asked for stays flagged, as more may
        // be left.
        if (! clearing[k] || zeroed >= maxSamples)
            continue;
        const auto wanted = maxSamples - zeroed;
        const auto done = slots[k].clearSome (wanted);
        zeroed += done;
        clearing[k] = done == wanted;
    }
    return zeroed;
}

void EffectPair::startAsNew() noexcept
{
    liveIndex = 0;
    ringing = {};
    clearing = {};
}

void EffectPair::goOnOn (int spare) noexcept
{
    // The voice is taken before liveIndex moves, because live() follows the index.
    slots[(size_t) spare].takeVoiceOf (live());
    liveIndex = spare;
    clearing[(size_t) liveIndex] = false;
}

void EffectPair::startClearing (int index) noexcept
{
    slots[(size_t) index].beginClearing();
    clearing[(size_t) index] = true;
}

int EffectPair::indexOf (const Effect& slot) const noexcept
{
    // The distance from the first slot is the index, so the reference must be to a slot of this
    // very set, not to a copy.
    const auto index = (int) (&slot - slots.data());
    jassert (index >= 0 && index < numSlots);
    return juce::jlimit (0, numSlots - 1, index);
}
