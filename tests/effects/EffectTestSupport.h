#pragma once

// Shared rendering helpers for the effect tests: long signals are rendered
// through a slot or the chain in host-sized blocks, with a hook that runs
// before every block (where the processor would push the settings).

#include "AllocationCounter.h"
#include "effects/EffectChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace effecttest
{
using Buffer = juce::AudioBuffer<float>;

inline Buffer makeSignal (int numChannels, int numSamples, const std::function<float (int channel, int index)>& value)
{
    Buffer buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, value (c, i));

    return buffer;
}

inline Buffer makeNoise (int numChannels, int numSamples, float amplitude, unsigned seed = 7)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    return makeSignal (numChannels, numSamples, [&] (int, int) { return distribution (generator); });
}

inline Buffer makeSine (int numChannels, int numSamples, double frequency, double sampleRate, float amplitude)
{
    return makeSignal (numChannels, numSamples, [&] (int, int i)
    {
        return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
    });
}

// Processes the buffer in place, blockSize samples at a time.
template <typename Processor>
void render (Processor& processor, Buffer& audio, int blockSize, const std::function<void (int startSample)>& beforeBlock = {})
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, audio.getNumSamples() - start);
        Buffer block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);

        if (beforeBlock)
            beforeBlock (start);

        processor.process (block);
    }
}

// render, expecting the blocks (and what runs before each) to allocate
// nothing, where the count is available.
template <typename Processor>
void renderAllocatingNothing (Processor& processor, Buffer& audio, int blockSize, const std::function<void (int startSample)>& beforeBlock)
{
    long allocations = 0;
    {
        ScopedAllocationCount count;
        render (processor, audio, blockSize, beforeBlock);
        allocations = count.count();
    }
    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }
}

// One setting for every effect, pushed the way the render loop pushes them:
// into the chain (the slot each effect runs on) or straight into the
// modules of one slot.
struct ChainSettings
{
    SaturationModule::Settings saturation;
    EffectFilterModule::Settings filter;
    ChorusModule::Settings chorus;
    FlutterModule::Settings flutter;
    DelayModule::Settings delay;
    ReverbModule::Settings reverb;
    float delaySync = 0.0f, pingPong = 0.0f;
    double bpm = 120.0;

    void pushInto (EffectChain& chain) const
    {
        chain.beginSettingsHandOver();
        chain.setDelaySync (delaySync);
        chain.setDelayPingPong (pingPong);
        chain.updateSaturation (saturation);
        chain.updateReverb (reverb);
        chain.updateChorus (chorus);
        chain.updateFlutter (flutter);
        chain.updateDelay (delay, bpm);
        chain.updateFilter (filter);
    }

    void pushInto (Effect& slot) const
    {
        slot.delay.sync = delaySync != 0.0f;
        slot.delay.pingPong = pingPong == 1.0f;
        slot.saturation.setParameters (saturation);
        slot.reverb.setParameters (reverb);
        slot.chorus.setParameters (chorus);
        slot.flutter.setParameters (flutter);
        slot.delay.setParameters (delay, bpm);
        slot.filter.setParameters (filter);
    }
};

// The six position or on-switch values, in parameter order.
using Values = std::array<float, EffectChain::numSlots>;

inline constexpr Values defaultPositions { 0, 1, 2, 3, 4, 5 };

// An audible setting for every effect, each order-dependent.
inline ChainSettings audibleSettings()
{
    ChainSettings settings;
    settings.saturation = { 3, 3.0f, 1.0f, 700.0f, 3.0f, 0.8f, 0.9f };
    settings.delay = { 0.02f, 0.03f, 0.0f, 0.0f, 0.5f, 21000.0f, 20.0f, 0.4f, 0.0f };
    settings.chorus.osc1Rate = 200.0f;
    settings.chorus.osc2Depth = 0.05f;
    settings.flutter.osc1Rate = 500.0f;
    settings.flutter.osc1Depth = 0.02f;
    settings.filter = { 2, 1200.0f, 3.0f, 0.8f, 0.3f };
    return settings;
}

// Every effect audible, its settings moving from block to block: saturation
// curves, filter types and modulation shapes in turn, feedback in both
// modulated delays, a synced ping-pong delay that freezes for a while.
inline ChainSettings movingSettings (int block)
{
    ChainSettings settings;
    settings.saturation = { 1 + (block / 20) % 5, 2.0f + (float) (block % 3), 0.8f, 300.0f + 50.0f * (float) (block % 10), 2.0f, 0.5f, 0.8f };
    settings.filter = { (block / 9) % 11, 800.0f + 300.0f * (float) (block % 13), 4.0f, 0.9f, 0.4f };

    settings.chorus.osc1Shape = (block / 30) % 4;
    settings.chorus.osc2Shape = (block / 45) % 4;
    settings.chorus.osc1Rate = 3.0f + (float) (block % 5);
    settings.chorus.osc2Rate = 0.7f;
    settings.chorus.osc1Depth = 0.04f;
    settings.chorus.osc2Depth = 0.02f;
    settings.chorus.osc1Phase = 0.25f;
    settings.chorus.feedback = -12.0f;
    settings.chorus.mix = 0.6f;
    settings.chorus.lowPass = 8000.0f;
    settings.chorus.highPass = 100.0f;

    settings.flutter.osc1Shape = (block / 25) % 4;
    settings.flutter.osc2Shape = 1;
    settings.flutter.osc1Depth = 0.03f;
    settings.flutter.osc2Depth = 0.02f;
    settings.flutter.osc1Rate = 5.0f;
    settings.flutter.osc2Rate = 1.5f;
    settings.flutter.osc2Phase = 0.75f;
    settings.flutter.totalDepth = 0.7f;
    settings.flutter.feedback = -20.0f;

    settings.delay = { 0.1f, 0.15f, 2.0f, 3.0f, 0.4f, 21000.0f, 20.0f, 0.45f, block >= 100 && block < 110 ? 1.0f : 0.0f };
    settings.delaySync = block >= 60 ? 1.0f : 0.0f;
    settings.pingPong = 1.0f;
    settings.bpm = 133.0;

    settings.reverb = { 0.5f, 5000.0f, 80.0f, 0.7f, 0.2f, 0.6f, 0.01f, 0.5f, 0.3f };
    return settings;
}

// A chain prepared in stereo with the effects at the positions and switched
// as given.
inline std::unique_ptr<EffectChain> makeChain (const Values& positions, const Values& onSwitches, double rate = 48000.0,
                                               int blockSize = 512)
{
    auto chain = std::make_unique<EffectChain>();

    for (int i = 0; i < numEffectTypes; ++i)
        chain->assignEffect ((int) positions[(size_t) i], effectName ((EffectType) i));

    chain->prepareToPlay (rate, blockSize, 2);
    chain->updateEffectOrder (positions, onSwitches);
    return chain;
}

// A prepared, active slot running one effect.
inline std::unique_ptr<Effect> makeSlot (EffectType type, double sampleRate = 48000.0, int blockSize = 512)
{
    auto slot = std::make_unique<Effect> (effectName (type), 0);
    slot->prepareToPlay (sampleRate, blockSize, 2);
    slot->setActive (true);
    return slot;
}

// A copy of the input rendered through a fresh slot of one effect in 512-sample
// blocks, with push writing the settings into the slot before every block.
inline Buffer renderThroughSlot (EffectType type, const Buffer& input, const std::function<void (Effect&)>& push,
                                 double sampleRate = 48000.0)
{
    auto slot = makeSlot (type, sampleRate);
    auto output = input;
    render (*slot, output, 512, [&] (int) { push (*slot); });
    return output;
}

inline float peak (const Buffer& buffer)
{
    auto result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = juce::jmax (result, buffer.getMagnitude (c, 0, buffer.getNumSamples()));

    return result;
}

inline bool allFinite (const Buffer& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}

inline double rms (const Buffer& buffer, int channel, int start, int length)
{
    auto sum = 0.0;

    for (int i = start; i < start + length; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    return std::sqrt (sum / length);
}

// Per sample, the share of its input an output holds beyond the effect's
// own sound (what an effect switched on under sound adds back while its
// sound builds), read on the channel where the input is louder (the last
// share carries on while both are near 0), and whether the other channel
// holds the same share: the input added in phase.
struct AddedShare
{
    std::vector<float> share;
    bool inPhase = true;

    // Whether the share only ever comes down (give or take the rounding of
    // reading it).
    bool neverRises() const
    {
        for (size_t i = 1; i < share.size(); ++i)
            if (! (share[i] <= share[i - 1] + 1.0e-5f))
                return false;
        return true;
    }

    // The first sample from which nothing is added any more.
    int letGoAt() const
    {
        int at = (int) share.size();
        while (at > 0 && std::abs (share[(size_t) at - 1]) < 1.0e-6f)
            --at;
        return at;
    }
};

inline AddedShare addedShareOf (const Buffer& input, const Buffer& own, const Buffer& output, float firstShare)
{
    AddedShare added;
    float share = firstShare;
    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        const int read = std::abs (input.getSample (0, i)) >= std::abs (input.getSample (1, i)) ? 0 : 1, other = 1 - read;
        if (std::abs (input.getSample (read, i)) > 0.05f && std::isfinite (output.getSample (read, i)))
            share = (output.getSample (read, i) - own.getSample (read, i)) / input.getSample (read, i);
        const auto expected = own.getSample (other, i) + share * input.getSample (other, i);
        // (a sample that is not a number tells nothing)
        const bool readable = std::isfinite (output.getSample (0, i)) && std::isfinite (output.getSample (1, i));
        added.inPhase = added.inPhase && (! readable || std::abs (output.getSample (other, i) - expected) < 2.0e-5f);
        added.share.push_back (share);
    }
    return added;
}

inline float maxDifference (const Buffer& a, const Buffer& b)
{
    auto result = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            result = juce::jmax (result, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return result;
}
} // namespace effecttest
