#pragma once

#include "parameters/ConnectableValue.h"
#include "parameters/RelaxedAtomic.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

// The host parameter of every modulatable quantity. Towards the host it acts
// like the framework's float parameter, but its value lives in a shared
// ConnectableValue that the processor, the voices and the matrix also hold, so
// a host or editor change reaches the engine without copying. The layouts make
// these when the processor builds its parameter states (message thread);
// setValue runs on whatever thread the host or editor changes parameters from.
class AudioParameterConnectableValue : public juce::RangedAudioParameter
{
public:
    // The fifth and sixth arguments are accepted for the layouts' sake and have no effect.
    AudioParameterConnectableValue (const juce::ParameterID& parameterId,
                                    const juce::String& parameterName,
                                    juce::NormalisableRange<float> valueRange,
                                    float defaultUnnormalisedValue,
                                    float unusedNumber = 1.0f,
                                    bool unusedFlag = false,
                                    const juce::AudioParameterFloatAttributes& attributes = {});

    ~AudioParameterConnectableValue() override;

    std::shared_ptr<ConnectableValue> getConnectableValue() const { return value; }

    // Normalised value as the host knows it: the base, unless a silent write
    // has the engine play another one (setPlayedBase). Modulation never shows
    // up as a parameter change.
    float getValue() const override;

    // Sets the base from a normalised value (clamped to 0..1, mapped, snapped);
    // the host knows it, so a silent write no longer stands. A value that is
    // not finite is ignored.
    void setValue (float newValue) override;

    // The engine plays this base (plain units) without the host being told:
    // the parameter goes on reporting the value the host knew before, and a
    // saved state keeps both. The oscillator pitch macro writes the coarse
    // tunings this way. Any thread, no allocation; a value that is not finite
    // is ignored.
    void setPlayedBase (float plainBase) noexcept;

    // Host value and base set to one plain number exactly, off the interval
    // grid too (the state guards); no silent write stands afterwards.
    void setExactValue (float plainValue) noexcept;

    // The plain value the host knows: the base, or what the host knew before a
    // silent write that still stands.
    float getKnownValue() const noexcept;

    // Whether a silent write stands: the engine plays a base the host does not know.
    bool playsUnknownBase() const noexcept;

    // The unnormalised default snapped to the interval, then normalised.
    float getDefaultValue() const override;

    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override { return true; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    const juce::NormalisableRange<float> range;
    const float defaultValue;   // unnormalised, exactly as given, also when off the interval grid

    // While set, the editor's knob follows base-value changes; the knob clears
    // it during a drag and the oscillator macros set it before they write.
    RelaxedAtomic<bool> syncKnobFromBase { true };

private:
    std::shared_ptr<ConnectableValue> value;

    // The plain value the host knows while a silent write stands, otherwise
    // not a number (this very bit pattern, so an exchange can compare with it).
    static constexpr float noKnownValue = std::numeric_limits<float>::quiet_NaN();
    std::atomic<float> knownValueBehindPlayedBase { noKnownValue };

    std::function<juce::String (float, int)> stringFromValueFunction;
    std::function<float (const juce::String&)> valueFromStringFunction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioParameterConnectableValue)
};

// Values left behind by destroyed parameters. A value can outlive its parameter
// while the processor or a voice still holds it; the next parameter constructed
// takes such a value over, with everything attached to it. The pool is one per
// process: two plug-in instances may build or tear down their parameters on
// different threads in some hosts, so every use takes the pool's lock.
class ConnectableValuePool
{
public:
    void add (std::weak_ptr<ConnectableValue> leftBehind);

    // Removes entries from the end until one still refers to a live value and
    // returns it; nullptr once the pool has run empty.
    std::shared_ptr<ConnectableValue> takeLiveValue();

    size_t size() const;

private:
    mutable std::mutex lock;
    std::vector<std::weak_ptr<ConnectableValue>> entries;
};

extern ConnectableValuePool connectableValuePool;
