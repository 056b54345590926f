#include "effects/Effect.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
    constexpr const char* effectNames[] = { "Saturation", "Filter", "Chorus", "Flutter", "Delay", "Reverb", "BLANK" };

    bool isFinite (const juce::AudioBuffer<float>& buffer) noexcept
    {
        // A float is infinite or NaN exactly when its exponent bits are all
        // set. Gathering that test with an OR keeps the scan branch-free, and
        // unlike a running float sum it does not make every sample wait for
        // the one before, so the compiler can test several at once.
        constexpr std::uint32_t exponentBits = 0x7f800000u;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* samples = buffer.getReadPointer (c);
            std::uint32_t nonFinite = 0;

            for (int i = 0; i < buffer.getNumSamples(); ++i)
                nonFinite |= (std::bit_cast<std::uint32_t> (samples[i]) & exponentBits) == exponentBits ? 1u : 0u;

            if (nonFinite != 0)
                return false;
        }

        return true;
    }
}

const char* effectName (EffectType type) noexcept
{
    return effectNames[juce::jlimit (0, (int) EffectType::blank, (int) type)];
}

EffectType effectTypeForName (const juce::String& name) noexcept
{
    for (int i = 0; i < numEffectTypes; ++i)
        if (name == effectNames[i])
            return (EffectType) i;

    return EffectType::blank;
}

Effect::Effect (const juce::String& name, int index)
    : slotIndex (index)
{
    setName (name);
}

bool Effect::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return false;

    const juce::dsp::ProcessSpec newSpec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), (juce::uint32) juce::jmax (1, numChannels) };

    if (isPrepared() && newSpec.sampleRate == spec.sampleRate && newSpec.maximumBlockSize == spec.maximumBlockSize
        && newSpec.numChannels == spec.numChannels)
        return true;

    prepared.store (false, std::memory_order_release);
    spec = newSpec;

    const auto blockSize = (int) spec.maximumBlockSize;
    saturation.prepare (spec);
    chorus.prepare (sampleRate, blockSize);
    reverb.prepare (sampleRate);
    flutter.prepare (sampleRate, blockSize);
    delay.prepare (sampleRate);
    filter.prepare (sampleRate, blockSize);

    prepared.store (true, std::memory_order_release);
    return true;
}

void Effect::process (juce::AudioBuffer<float>& buffer, EffectType effect, bool on) noexcept
{
    if (! isPrepared() || buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    buffer.applyGain (0.1f);    // skipped by a block marked clear

    if (on)
    {
        switch (effect)
        {
            case EffectType::saturation: saturation.process (buffer); break;
            case EffectType::chorus:     chorus.process (buffer); break;
            case EffectType::flutter:    flutter.process (buffer); break;
            case EffectType::delay:      delay.process (buffer); break;
            case EffectType::reverb:     reverb.process (buffer); break;
            case EffectType::filter:     processFilter (buffer); break;
            case EffectType::blank:      break;
        }
    }

    if (! isFinite (buffer))
    {
        buffer.clear();
        reset();
    }

    buffer.applyGain (10.0f);
}

void Effect::processFilter (juce::AudioBuffer<float>& buffer) noexcept
{
    filter.process (buffer);
}

void Effect::reset() noexcept
{
    saturation.reset();
    reverb.reset();
    chorus.reset();
    delay.reset();
    filter.reset();
    flutter.reset();
}
