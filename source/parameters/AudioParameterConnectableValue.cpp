/*
 * Implements a host parameter whose number lives in a shared ConnectableValue. Construction takes
 * a surviving value from the pool, or makes one, and gives it this parameter's identity, default
 * and range; destruction leaves a weak reference in the pool. Host writes go to the value's base.
 * While the engine silently plays another base, knownValueBehindPlayedBase holds the number the
 * host is told instead.
 */
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/FloatCompare.h"
#include <climits>
#include <cmath>

ConnectableValuePool connectableValuePool;

void ConnectableValuePool::add (std::weak_ptr<ConnectableValue> leftBehind)
{
    const std::scoped_lock guard (lock);
    entries.push_back (std::move (leftBehind));
}

std::shared_ptr<ConnectableValue> ConnectableValuePool::takeLiveValue()
{
    const std::scoped_lock guard (lock);

    while (! entries.empty())
    {
        // Expired entries are dropped on the way: with live A, live B and expired C in that order,
        // C goes, B is returned and A stays.
        auto candidate = entries.back().lock();
        entries.pop_back();
        if (candidate != nullptr)
            return candidate;
    }

    return nullptr;
}

size_t ConnectableValuePool::size() const
{
    const std::scoped_lock guard (lock);
    return entries.size();
}

namespace
{
// How many decimals the default text shows: as many as the interval needs,
// seven for a continuous range, none for a whole-number interval.
int decimalPlacesForInterval (float interval)
{
    if (approximatelyEqual (interval, 0.0f))
        return 7;

    if (approximatelyEqual (std::abs (interval - std::floor (interval)), 0.0f))
        return 0;

    int places = 7;
    // An interval of 0.25 becomes 2500000; five trailing zeros are stripped, leaving 25 and two
    // places. The test on places ends the loop when the scaled number is 0, whose remainder stays
    // 0.
    auto scaled = std::abs (juce::roundToInt (interval * std::pow (10, places)));

    while (scaled % 10 == 0 && places > 0)
    {
        --places;
        scaled /= 10;
    }

    return places;
}
}

AudioParameterConnectableValue::AudioParameterConnectableValue (const juce::ParameterID& parameterId,
                                                                const juce::String& parameterName,
                                                                juce::NormalisableRange<float> valueRange,
                                                                float defaultUnnormalisedValue,
                                                                float,
                                                                bool,
                                                                const juce::AudioParameterFloatAttributes& attributes)
    : juce::RangedAudioParameter (parameterId, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      range (valueRange),
      defaultValue (defaultUnnormalisedValue),
      stringFromValueFunction (attributes.getStringFromValueFunction()),
      valueFromStringFunction (attributes.getValueFromStringFunction())
{
    value = connectableValuePool.takeLiveValue();
    if (value == nullptr)
        value = std::make_shared<ConnectableValue> (juce::String(), 1.0f);

    // A value taken over from the pool keeps its callbacks, flags, sums and
    // mode; only its identity, base, final value and range become this parameter's.
    value->id = paramID;
    value->setBaseValue (defaultValue);
    value->changed = true;
    // setBaseValue derives the final value from whatever sums and range a pooled value still
    // carries, so the plain default has to be stored after it.
    value->finalValue = defaultValue;
    value->setRange (range);

    value->onHostNotify = [this] { sendValueChangedMessageToListeners (value->readFinalValue()); };

    if (stringFromValueFunction == nullptr)
    {
        // A maximum length of 0 or less leaves the text whole. With two places, 12.5 reads
        // "12.50", and a maximum of 3 cuts that to "12.".
        stringFromValueFunction = [places = decimalPlacesForInterval (range.interval)] (float v, int maximumLength)
        {
            juce::String text (v, places);
            return maximumLength > 0 ? text.substring (0, maximumLength) : text;
        };
    }

    // The default parser reads text without a number as 0.
    if (valueFromStringFunction == nullptr)
        valueFromStringFunction = [] (const juce::String& text) { return text.getFloatValue(); };
}

AudioParameterConnectableValue::~AudioParameterConnectableValue()
{
    value->onHostNotify = nullptr;   // it captures this parameter
    // If nobody else holds the value, the reset below ends it and the pool's entry expires, to be
    // skipped by takeLiveValue.
    connectableValuePool.add (value);
    value.reset();
}

float AudioParameterConnectableValue::getValue() const
{
    return convertTo0to1 (getKnownValue());
}

void AudioParameterConnectableValue::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    value->setBaseValue (convertFrom0to1 (newValue));
    // Cleared after the base is stored: a reader that finds no known value falls back to the base,
    // which in the opposite order could still be the silently played one.
    knownValueBehindPlayedBase = noKnownValue;
}

void AudioParameterConnectableValue::setPlayedBase (float plainBase) noexcept
{
    if (! std::isfinite (plainBase))
        return;

    // The first silent write remembers what the host knew; later ones keep it.
    float none = noKnownValue;
    // Must come before the new base is stored, since it reads the old one. From a base of 0,
    // silent writes of 7 and then 12 keep 0 as the known value: the second exchange finds 0 in
    // place of the marker and fails.
    knownValueBehindPlayedBase.compare_exchange_strong (none, value->baseValue.load());
    value->setBaseValue (plainBase);
}

void AudioParameterConnectableValue::setExactValue (float plainValue) noexcept
{
    if (! std::isfinite (plainValue))
        return;

    // An equal base is left alone, so no write is counted and `changed` is not raised for it.
    if (value->baseValue != plainValue)
        value->setBaseValue (plainValue);
    knownValueBehindPlayedBase = noKnownValue;
}

float AudioParameterConnectableValue::getKnownValue() const noexcept
{
    const float known = knownValueBehindPlayedBase;
    return std::isnan (known) ? value->baseValue.load() : known;
}

bool AudioParameterConnectableValue::playsUnknownBase() const noexcept
{
    const float known = knownValueBehindPlayedBase;
    // A silent write that returns to the known value, such as 0 to 7 and back to 0, leaves the
    // marker standing but counts as known.
    return ! std::isnan (known) && known != value->baseValue.load();
}

float AudioParameterConnectableValue::getDefaultValue() const
{
    return convertTo0to1 (defaultValue);
}

int AudioParameterConnectableValue::getNumSteps() const
{
    // The same count is reported whatever the interval; snapping is left to the conversion from
    // normalised values.
    return INT_MAX;
}

juce::String AudioParameterConnectableValue::getText (float normalisedValue, int maximumLength) const
{
    return stringFromValueFunction (convertFrom0to1 (normalisedValue), maximumLength);
}

float AudioParameterConnectableValue::getValueForText (const juce::String& text) const
{
    // The conversion limits the parsed number to the range: with a plain range of 0 to 10, "25"
    // gives 1.
    return convertTo0to1 (valueFromStringFunction (text));
}
