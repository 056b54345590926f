#include "effects/EffectChain.h"

#include <cmath>

namespace
{
    int toPosition (float value, int previous) noexcept
    {
        const auto position = std::isfinite (value) ? (int) juce::jlimit (0.0f, (float) (EffectChain::numSlots - 1), value)
                                                    : previous;
        return juce::jlimit (0, EffectChain::numSlots - 1, position);
    }

    bool isOn (float onSwitchValue) noexcept
    {
        return onSwitchValue != 0.0f;    // NaN compares unequal, so it switches on
    }
}

EffectChain::EffectChain()
    : slots { Effect ("BLANK", 0), Effect ("BLANK", 1), Effect ("BLANK", 2),
              Effect ("BLANK", 3), Effect ("BLANK", 4), Effect ("BLANK", 5) }
{
    for (auto& position : positions)
        position.store (-1);
}

void EffectChain::assignEffect (int position, const juce::String& name)
{
    const auto slotPosition = juce::jlimit (0, numSlots - 1, position);
    const auto type = effectTypeForName (name);

    slots[(size_t) slotPosition].setEffectType (type);

    if (type != EffectType::blank)
        positions[(size_t) type].store (slotPosition);
}

void EffectChain::updateEffectOrder (const std::array<float, numSlots>& positionValues,
                                     const std::array<float, numSlots>& onSwitchValues)
{
    setOrderReady (false);

    std::array<int, numSlots> newPositions {};

    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        newPositions[i] = toPosition (positionValues[i], positions[i].load());
        positions[i].store (newPositions[i]);
    }

    for (size_t i = 0; i < (size_t) numSlots; ++i)
        slots[(size_t) newPositions[i]].setEffectType ((EffectType) i);

    for (size_t i = 0; i < (size_t) numSlots; ++i)
        slots[(size_t) newPositions[i]].setActive (isOn (onSwitchValues[i]));

    std::array<bool, numSlots> taken {};
    auto distinct = true;

    for (auto position : newPositions)
    {
        distinct = distinct && ! taken[(size_t) position];
        taken[(size_t) position] = true;
    }

    if (distinct && onOrderChanged)
        onOrderChanged();

    setOrderReady (true);
}

void EffectChain::setEffectOn (EffectType effect, float onSwitchValue) noexcept
{
    getSlotOf (effect).setActive (isOn (onSwitchValue));
}

bool EffectChain::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    auto accepted = true;

    for (auto& slot : slots)
        accepted = slot.prepareToPlay (sampleRate, maximumBlockSize, numChannels) && accepted;

    return accepted;
}

void EffectChain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;

    if (! isOrderReady())
        return;

    for (auto& slot : slots)
        slot.process (buffer);
}

void EffectChain::updateSaturation (const SaturationModule::Settings& settings) noexcept
{
    getSlotOf (EffectType::saturation).saturation.setParameters (settings);
}

void EffectChain::updateReverb (const ReverbModule::Settings& settings) noexcept
{
    getSlotOf (EffectType::reverb).reverb.setParameters (settings);
}

void EffectChain::updateChorus (const ChorusModule::Settings& settings) noexcept
{
    getSlotOf (EffectType::chorus).chorus.setParameters (settings);
}

void EffectChain::updateFlutter (const FlutterModule::Settings& settings) noexcept
{
    getSlotOf (EffectType::flutter).flutter.setParameters (settings);
}

void EffectChain::updateFilter (const EffectFilterModule::Settings& settings) noexcept
{
    getSlotOf (EffectType::filter).filter.setParameters (settings);
}

void EffectChain::updateDelay (const DelayModule::Settings& settings, double beatsPerMinute) noexcept
{
    auto& delay = getSlotOf (EffectType::delay).delay;
    delay.sync = delaySync.load (std::memory_order_relaxed);
    delay.pingPong = delayPingPong.load (std::memory_order_relaxed);
    delay.setParameters (settings, beatsPerMinute);
}

void EffectChain::setDelaySync (float value) noexcept
{
    delaySync.store (value != 0.0f, std::memory_order_relaxed);
}

void EffectChain::setDelayPingPong (float value) noexcept
{
    delayPingPong.store (std::isfinite (value) && std::trunc (value) == 1.0f, std::memory_order_relaxed);
}

void EffectChain::setReverbDecay (float value) noexcept
{
    getSlotOf (EffectType::reverb).reverb.setDecay (value);
}

void EffectChain::requestReverbClear() noexcept
{
    getSlotOf (EffectType::reverb).reverb.requestClear();
}

Effect& EffectChain::getSlot (int position) noexcept
{
    return slots[(size_t) juce::jlimit (0, numSlots - 1, position)];
}

Effect& EffectChain::getSlotOf (EffectType effect) noexcept
{
    return getSlot (getPosition (effect));
}

int EffectChain::getPosition (EffectType effect) const noexcept
{
    if (effect == EffectType::blank)
        return -1;

    return positions[(size_t) effect].load (std::memory_order_relaxed);
}

std::array<int, EffectChain::numSlots> EffectChain::getPositions() const noexcept
{
    std::array<int, numSlots> result {};

    for (size_t i = 0; i < (size_t) numSlots; ++i)
        result[i] = positions[i].load (std::memory_order_relaxed);

    return result;
}
