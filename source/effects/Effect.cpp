#include "effects/Effect.h"

#include "effects/WritablePages.h"

#include <algorithm>
#include <bit>
#include <limits>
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

float Effect::peakOf (const juce::AudioBuffer<float>& buffer) noexcept
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c), buffer.getNumSamples());
        if (! (std::isfinite (range.getStart()) && std::isfinite (range.getEnd())))
            return std::numeric_limits<float>::quiet_NaN();
        peak = std::max ({ peak, -range.getStart(), range.getEnd() });
    }
    return peak;
}

juce::int64 Effect::samplesAfterLastSound (const juce::AudioBuffer<float>& buffer) noexcept
{
    // (from the end: a sounding block's last samples nearly always sound)
    const int numSamples = buffer.getNumSamples();
    for (int i = numSamples - 1; i >= 0; --i)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            if (! (std::abs (buffer.getSample (c, i)) < silenceLevel))
                return numSamples - 1 - i;
    return numSamples;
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

    // The same settings and type size nothing again; either way the effect
    // starts afresh: a line that kept what the last render left would play it
    // into the next one (a bounce would echo the one before), and a
    // modulation that ran on would sweep differently every time.
    const auto newType = getEffectType();
    if (isPrepared() && newSpec.sampleRate == spec.sampleRate && newSpec.maximumBlockSize == spec.maximumBlockSize
        && newSpec.numChannels == spec.numChannels && newType == preparedType)
    {
        reset();
        return true;
    }

    prepared.store (false, std::memory_order_release);
    spec = newSpec;
    preparedType = newType;

    const auto blockSize = (int) spec.maximumBlockSize;
    switch (newType)
    {
        case EffectType::saturation: saturation.prepare (spec); break;
        case EffectType::chorus:     chorus.prepare (sampleRate, blockSize); break;
        case EffectType::reverb:     reverb.prepare (sampleRate); break;
        case EffectType::flutter:    flutter.prepare (sampleRate, blockSize); break;
        case EffectType::delay:      delay.prepare (sampleRate); break;
        case EffectType::filter:     filter.prepare (sampleRate, blockSize); break;
        case EffectType::blank:      break;
    }

    reset();
    prepared.store (true, std::memory_order_release);
    return true;
}

void Effect::process (juce::AudioBuffer<float>& buffer, EffectType effect, bool on) noexcept
{
    if (! isPrepared() || buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        return;

    // (only the prepared module has its lines)
    if (! on || effect == EffectType::blank || effect != preparedType)
        return;

    // (the settings of this block are in: the chain and the render loop
    // hand them over before the effects run)
    if (startsFromSettings)
    {
        takeSettingsAtOnce (effect);
        startsFromSettings = false;
    }

    auto& quiet = quietness[(size_t) effect];
    const bool quietInput = peakOf (buffer) < silenceLevel;
    quiet.lastInputQuiet = quietInput;
    quiet.sinceInputSounded = quietInput ? std::min (neverHeard, quiet.sinceInputSounded + buffer.getNumSamples())
                                         : samplesAfterLastSound (buffer);
    if (quietInput && quiet.settled)
    {
        skip (effect, buffer);
        quiet.skippedSamples += buffer.getNumSamples();
        return;
    }
    if (quiet.settled)
        wake (effect, quiet.skippedSamples);
    quiet.settled = false;
    quiet.skippedSamples = 0;
    heardSinceCleared = true;

    buffer.applyGain (0.1f);    // skipped by a block marked clear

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
        ++nonFiniteBlocks;
        buffer.clear();
        reset();
    }

    buffer.applyGain (10.0f);
    followQuietness (effect, quietInput, buffer);
}

int Effect::samplesUntilHeard (EffectType effect) const noexcept
{
    // (a read between two slots also takes the two around them)
    constexpr int neighbours = 2;
    const auto after = [] (double longest)
    {
        return std::isfinite (longest) ? (int) std::ceil (juce::jlimit (0.0, 1.0e9, longest)) + neighbours : 0;
    };

    switch (effect)
    {
        case EffectType::chorus:     return after (std::max (chorus.getModulatedDelay (0), chorus.getModulatedDelay (1)));
        case EffectType::flutter:    return after (std::max (flutter.getModulatedDelay (0), flutter.getModulatedDelay (1)));
        // (a frozen delay plays what its lines hold, and hears nothing)
        case EffectType::delay:      return delay.freeze ? 0 : after (std::max (delay.leftLine.getCurrentDelay(), delay.rightLine.getCurrentDelay()));
        case EffectType::reverb:     return after (reverb.samplesUntilEveryLineAnswers());
        case EffectType::saturation:
        case EffectType::filter:
        case EffectType::blank:
            break;
    }
    return 0;
}

void Effect::takeSettingsAtOnce (EffectType effect) noexcept
{
    switch (effect)
    {
        case EffectType::chorus:     chorus.takeSettingsAtOnce(); break;
        case EffectType::flutter:    flutter.takeSettingsAtOnce(); break;
        case EffectType::delay:      delay.takeSettingsAtOnce(); break;
        case EffectType::reverb:     reverb.takeSettingsAtOnce(); break;
        case EffectType::filter:     filter.takeSettingsAtOnce(); break;
        // (its settings take effect at once already)
        case EffectType::saturation:
        case EffectType::blank:
            break;
    }
}

void Effect::skip (EffectType effect, const juce::AudioBuffer<float>& buffer) noexcept
{
    if (effect == EffectType::chorus)
        chorus.skip (buffer.getNumSamples(), buffer.getNumChannels());
    else if (effect == EffectType::flutter)
        flutter.skip (buffer.getNumSamples(), buffer.getNumChannels());
}

void Effect::wake (EffectType effect, juce::int64 skippedSamples) noexcept
{
    // What processing the silence would have moved on in small steps, moved
    // on at once. (The reverb's modulation stands where it was.)
    if (effect == EffectType::delay)
        delay.glideOver (skippedSamples);
    else if (effect == EffectType::reverb)
        reverb.glideOverSilence (skippedSamples);
}

void Effect::followQuietness (EffectType effect, bool quietInput, const juce::AudioBuffer<float>& buffer) noexcept
{
    // Inside, the slot works at a tenth of the level, and the reverb's output
    // scale is at most 7.5: a held value below this never reaches silenceLevel.
    constexpr float inaudibleInside = silenceLevel * 1.0e-2f;

    const auto follow = [&] (auto& module)
    {
        module.followWrites (quietInput, inaudibleInside);
        return module.holdsOnlySilence (inaudibleInside);
    };

    bool holdsOnlySilence = false;
    switch (effect)
    {
        case EffectType::chorus:  holdsOnlySilence = follow (chorus); break;
        case EffectType::flutter: holdsOnlySilence = follow (flutter); break;
        case EffectType::delay:   holdsOnlySilence = follow (delay); break;
        case EffectType::reverb:  holdsOnlySilence = follow (reverb); break;
        // Never settle: the filter keeps the state of every model it switched
        // away from, and both are cheap on silence.
        case EffectType::saturation:
        case EffectType::filter:
        case EffectType::blank:
            return;
    }

    quietness[(size_t) effect].settled = quietInput && holdsOnlySilence && peakOf (buffer) < silenceLevel;
}

void Effect::prefaultForWriting() const noexcept
{
    if (! isPrepared())
        return;

    writablepages::prefault (this, sizeof (*this));
    switch (preparedType)
    {
        case EffectType::saturation: saturation.prefaultForWriting(); break;
        case EffectType::reverb:     reverb.prefaultForWriting(); break;
        case EffectType::chorus:     chorus.prefaultForWriting(); break;
        case EffectType::delay:      delay.prefaultForWriting(); break;
        case EffectType::flutter:    flutter.prefaultForWriting(); break;
        // (the filter's state lives in the slot itself)
        case EffectType::filter:
        case EffectType::blank:
            break;
    }
}

void Effect::processFilter (juce::AudioBuffer<float>& buffer) noexcept
{
    filter.process (buffer);
}

void Effect::beginClearing() noexcept
{
    quietness = {};
    heardSinceCleared = false;
    switch (preparedType)
    {
        case EffectType::saturation: saturation.reset(); break;
        case EffectType::reverb:     reverb.beginClearing(); break;
        case EffectType::chorus:     chorus.beginClearing(); break;
        case EffectType::delay:      delay.beginClearing(); break;
        case EffectType::filter:     filter.reset(); break;
        case EffectType::flutter:    flutter.beginClearing(); break;
        case EffectType::blank:      break;
    }
}

int Effect::clearSome (int maxSamples) noexcept
{
    switch (preparedType)
    {
        case EffectType::reverb:  return reverb.clearSome (maxSamples);
        case EffectType::chorus:  return chorus.clearSome (maxSamples);
        case EffectType::delay:   return delay.clearSome (maxSamples);
        case EffectType::flutter: return flutter.clearSome (maxSamples);
        case EffectType::saturation:
        case EffectType::filter:
        case EffectType::blank:
            break;
    }
    return 0;
}

bool Effect::holdsNothing() const noexcept
{
    if (heardSinceCleared)
        return false;

    // (the reverb's rings read as empty already while their slots are zeroed)
    switch (preparedType)
    {
        case EffectType::chorus:  return chorus.isClear();
        case EffectType::delay:   return delay.isClear();
        case EffectType::flutter: return flutter.isClear();
        case EffectType::reverb:
        case EffectType::saturation:
        case EffectType::filter:
        case EffectType::blank:
            break;
    }
    return true;
}

void Effect::takeVoiceOf (const Effect& other) noexcept
{
    jassert (preparedType == other.preparedType);
    startsFromSettings = other.startsFromSettings;
    switch (preparedType)
    {
        case EffectType::saturation: saturation.takeVoiceOf (other.saturation); break;
        case EffectType::reverb:     reverb.takeVoiceOf (other.reverb); break;
        case EffectType::chorus:     chorus.takeVoiceOf (other.chorus); break;
        case EffectType::delay:      delay.takeVoiceOf (other.delay); break;
        case EffectType::filter:     filter.takeVoiceOf (other.filter); break;
        case EffectType::flutter:    flutter.takeVoiceOf (other.flutter); break;
        case EffectType::blank:      break;
    }
}

void Effect::reset() noexcept
{
    // The other modules were never prepared: they hold nothing to empty.
    // Emptied, the effect starts again from its settings.
    quietness = {};
    startsFromSettings = true;
    heardSinceCleared = false;
    switch (preparedType)
    {
        case EffectType::saturation: saturation.reset(); break;
        case EffectType::reverb:     reverb.reset(); break;
        case EffectType::chorus:     chorus.reset(); break;
        case EffectType::delay:      delay.reset(); break;
        case EffectType::filter:     filter.reset(); break;
        case EffectType::flutter:    flutter.reset(); break;
        case EffectType::blank:      break;
    }
}
