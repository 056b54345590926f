#include "effects/EffectPair.h"

EffectPair::EffectPair (EffectType effect)
    : slots { Effect (effectName (effect), (int) effect), Effect (effectName (effect), (int) effect) }
{
}

bool EffectPair::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    auto accepted = true;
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

bool EffectPair::makeLiveEmpty() noexcept
{
    if (live().holdsNothing())
    {
        // (a reverb's rings read as empty already; it zeroes the rest itself)
        clearing[(size_t) liveIndex] = false;
        return true;
    }

    if (ringing || ! second().holdsNothing())
        return false;

    goOnOnSecond();
    return true;
}

void EffectPair::clearLive() noexcept
{
    if (! clearing[(size_t) liveIndex] && ! live().holdsNothing())
        startClearing (liveIndex);
}

bool EffectPair::canLendLive() const noexcept
{
    return ! ringing && slots[(size_t) (1 - liveIndex)].holdsNothing();
}

Effect& EffectPair::lendLive() noexcept
{
    jassert (canLendLive());
    goOnOnSecond();
    ringing = true;
    return second();
}

Effect& EffectPair::swapWithRingOut() noexcept
{
    jassert (ringing);
    liveIndex = 1 - liveIndex;
    return second();
}

void EffectPair::endRingOut() noexcept
{
    jassert (ringing);
    ringing = false;
    startClearing (1 - liveIndex);
}

int EffectPair::clearSome (int maxSamples) noexcept
{
    int zeroed = 0;
    for (size_t k = 0; k < slots.size(); ++k)
    {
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
    ringing = false;
    clearing = {};
}

void EffectPair::goOnOnSecond() noexcept
{
    second().takeVoiceOf (live());
    liveIndex = 1 - liveIndex;
    clearing[(size_t) liveIndex] = false;
}

void EffectPair::startClearing (int index) noexcept
{
    slots[(size_t) index].beginClearing();
    clearing[(size_t) index] = true;
}
