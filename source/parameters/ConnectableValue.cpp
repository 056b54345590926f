/*
 * Works out the number the engine reads from a base and two modulation sums. Base writes and
 * recomputeFinalValue share deriveFinalValue, which yields the bare base while both sums are
 * untouched and a clamped, modulated value otherwise. Clearing or adding to a sum derives nothing,
 * so a pass has to call for the recomputation afterwards. Writes a knob polls for are stored first
 * and counted second.
 */
#include "parameters/ConnectableValue.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace
{
// Sources whose connections the matrix runs in its fast pass.
bool namesAFastSource (const juce::String& valueId)
{
    return valueId == "VELOCITY" || valueId == "KEYTRACK" || valueId == "VOICEMOD";
}
}

std::atomic<std::uint32_t> ConnectableValue::shownWrites { 0 };

ConnectableValue::ConnectableValue (juce::String valueId, float)
    : id (std::move (valueId))
{
    // Decided once, from the id given here; assigning `id` later does not change it.
    isFastSource = namesAFastSource (id);
}

float ConnectableValue::exponentialFactor (float sum) noexcept
{
    const float t = 8.0f * sum;
    // y becomes the upper half of a double, where a step of 2^20 raises the exponent by one, so
    // the result doubles about every 0.118 of sum. A sum of 0 gives about 0.971, not 1.
    const double y = (double) t * 1109377.0 + 1072632447.0;

    // The conversion is only defined when the truncated value fits; both tests
    // are false for NaN, so NaN takes the fallback as well.
    std::int32_t highWord = std::numeric_limits<std::int32_t>::min();
    if (y > -2147483649.0 && y < 2147483648.0)
        highWord = (std::int32_t) y;

    const auto bits = (std::uint64_t) (std::uint32_t) highWord << 32;
    return (float) std::bit_cast<double> (bits);
}

float ConnectableValue::clampedModulatedValue (float base, float sum) const noexcept
{
    // In linear mode a range of 20 to 220 has scale 200: base 100 with sum 0.25 gives 150, and
    // with sum 1 gives 300, which is cut to 220.
    const float x = exponential ? base * exponentialFactor (sum)
                                : scale * sum + base;

    const float start = range.start;
    // Without its own test a NaN would fail the comparison and leave std::min as the range's end.
    if (std::isnan (x) || x < start)
        return start;
    return std::min (range.end.load(), x);
}

template <bool soleWriter>
void ConnectableValue::takeBase (float newBase) noexcept
{
    if (! std::isfinite (newBase))
        return;

    baseValue = newBase;
    deriveFinalValue (newBase);
    changed = true;
    // The separate load and store suit a single writer only: two threads could both read 5 and
    // both store 6, losing a count.
    if constexpr (soleWriter)
        baseWrites.store (baseWrites.load (std::memory_order_relaxed) + 1, std::memory_order_release);
    else
        baseWrites.fetch_add (1, std::memory_order_release);
    countShownWrite();
}

void ConnectableValue::setBaseValue (float newBase) noexcept
{
    takeBase<false> (newBase);
}

void ConnectableValue::setOwnBaseValue (float newBase) noexcept
{
    takeBase<true> (newBase);
}

bool ConnectableValue::deriveFinalValue (float base) noexcept
{
    const float sum = slowSum + fastSum;
    // The flags decide, not the sum: contributions of 0.5 and -0.5 add up to 0 and still count as
    // modulation, so the clamp and any exponential factor apply.
    const bool modulated = ! bothSumsUntouched();

    if (modulated)
    {
        finalValue = clampedModulatedValue (base, sum);
        if (onModulatedValueChanged)
            onModulatedValueChanged();
    }
    else
    {
        // The base passes through unclamped here, even when it lies outside the range.
        finalValue = base;
    }

    lastSum = sum;
    return modulated;
}

void ConnectableValue::recomputeFinalValue() noexcept
{
    // Without modulation the final value is only the base again: nothing the
    // engine has to hear about.
    if (deriveFinalValue (baseValue))
        changed = true;
}

float ConnectableValue::readFinalValue() noexcept
{
    // Clear first: a write that lands in between sets the flag again and is
    // picked up by the next read instead of being lost.
    changed = false;
    return finalValue;
}

void ConnectableValue::setRange (const juce::NormalisableRange<float>& newRange) noexcept
{
    range.start = newRange.start;
    range.end = newRange.end;
    range.interval = newRange.interval;
    range.skew = newRange.skew;
    range.symmetricSkew = newRange.symmetricSkew;
    scale = newRange.end - newRange.start;
}

juce::NormalisableRange<float> ConnectableValue::getRange() const
{
    // The five stored numbers are all that comes back; mapping functions of the range given to
    // setRange are not kept.
    juce::NormalisableRange<float> result;
    result.start = range.start;
    result.end = range.end;
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}

void ConnectableValue::setDisplayValue (float newDisplayValue) noexcept
{
    displayValue = newDisplayValue;
    displayWrites.fetch_add (1, std::memory_order_release);
    countShownWrite();
}

void ConnectableValue::noteModulationState (bool modulated) noexcept
{
    notedModulationState.store (modulated, std::memory_order_relaxed);
    modulationStateWrites.fetch_add (1, std::memory_order_release);
    countShownWrite();
}

void ConnectableValue::clearSum (bool fastPass) noexcept
{
    // The cleared flag is raised here but not tested, so a second clear within a pass would throw
    // away the contributions added in between.
    if (fastPass)
    {
        fastSum = 0.0f;
        fastUntouched = true;
        fastClearedThisPass = true;
    }
    else
    {
        slowSum = 0.0f;
        slowUntouched = true;
        slowClearedThisPass = true;
    }
}

void ConnectableValue::addToSum (bool fastPass, float contribution) noexcept
{
    if (fastPass)
    {
        // Read and written in two steps, so one thread at a time may add to a sum.
        fastSum = fastSum + contribution;
        fastUntouched = false;
    }
    else
    {
        slowSum = slowSum + contribution;
        slowUntouched = false;
    }
}

void ConnectableValue::resetModulation() noexcept
{
    slowSum = 0.0f;
    fastSum = 0.0f;
    slowUntouched = true;
    fastUntouched = true;
    finalValue = baseValue.load();
    // Raised here because recomputeFinalValue stays silent for a value without modulation, and the
    // engine would miss the drop back to the base.
    changed = true;
}

void ConnectableValue::takeModulationOf (const ConnectableValue& other) noexcept
{
    slowSum = other.slowSum.load();
    fastSum = other.fastSum.load();
    lastSum = other.lastSum.load();
    slowUntouched = other.slowUntouched.load();
    fastUntouched = other.fastUntouched.load();
    // Copied rather than derived: the other value's result stands until a base write or
    // recomputation uses this one's own base.
    finalValue = other.finalValue.load();
    changed = true;
}
