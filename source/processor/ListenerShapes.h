#pragma once

// The shapes the processor's listener bodies are built from, shared by the
// three listener groups (GlobalListeners, OscillatorListeners,
// EffectListeners), and the table form those groups list their bodies in.
//
// A body does some of four things, in the order its row gives:
// - store: write the value (or its whole part) into a processor field;
// - set base: set the base of the parameter's own modulatable value again
//   (recomputing its final value and running its hooks);
// - fan-out: push processor settings into every voice (VoicePropagation);
// - tail: the processor's common tail, onParameterChanged (preset-changed
//   flag, throttled editor notice, console record).

#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/ParameterRow.h"
#include "processor/ParameterListeners.h"
#include "processor/QuorvaneAudioProcessor.h"
#include "processor/SettingConversions.h"

#include <memory>
#include <type_traits>

namespace ListenerShapes
{
using Processor = QuorvaneAudioProcessor;
using Body = ParameterListeners::Body;
using FanOut = void (Processor::*)();

// One table row: an ID in which '$' stands for 1..count, and the function
// that makes the body of the member with that ID (index = number − 1).
struct Row
{
    const char* id;
    int count;
    Body (*make) (Processor&, const juce::String& id, size_t index);
};

// Registers one listener of its own per ID of every row.
template <size_t numRows>
void addRows (Processor& processor, ParameterListeners& listeners, const Row (&rows)[numRows])
{
    for (const auto& row : rows)
    {
        for (int n = 1; n <= row.count; ++n)
        {
            const auto id = numberedId (row.id, 0, n);
            listeners.listen (id, row.make (processor, id, (size_t) n - 1));
        }
    }
}

// The parameter's own modulatable value (the one the processor holds under its ID).
inline std::shared_ptr<ConnectableValue> valueOf (Processor& processor, const juce::String& id)
{
    auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter (id));
    jassert (parameter != nullptr);
    return parameter != nullptr ? parameter->getConnectableValue() : std::make_shared<ConnectableValue> (id);
}

// A field, or the element of an array field that the row member's index selects.
template <typename Field>
auto& fieldOf (Processor& processor, Field Processor::* field, size_t index)
{
    if constexpr (requires { (processor.*field)[index]; })
        return (processor.*field)[index];
    else
        return processor.*field;
}

template <FanOut... fanOuts>
void fanOut (Processor& processor)
{
    ((processor.*fanOuts)(), ...);
}

// Tail only.
inline Body tail (Processor& processor, const juce::String&, size_t)
{
    return [&processor] (const juce::String& id, float value) { processor.onParameterChanged (id, value); };
}

// Fan-outs, then the tail.
template <FanOut... fanOuts>
Body fanOutThenTail (Processor& processor, const juce::String&, size_t)
{
    return [&processor] (const juce::String& id, float value)
    {
        fanOut<fanOuts...> (processor);
        processor.onParameterChanged (id, value);
    };
}

// Set base, fan-outs, tail when withTail.
template <bool withTail, FanOut... fanOuts>
Body setBase (Processor& processor, const juce::String& id, size_t)
{
    return [&processor, value = valueOf (processor, id)] (const juce::String& parameterId, float newValue)
    {
        value->setBaseValue (newValue);
        fanOut<fanOuts...> (processor);
        if constexpr (withTail)
            processor.onParameterChanged (parameterId, newValue);
    };
}

// How a stored value is converted: as it is, or its whole part (truncated toward zero).
inline float asIs (float value) noexcept { return value; }
inline int whole (float value) noexcept { return wholePart (value); }

// Store the converted value, fan-outs, tail (with the received value) when withTail.
template <auto field, bool withTail, auto convert, FanOut... fanOuts>
Body storeConverted (Processor& processor, const juce::String&, size_t index)
{
    return [&processor, index] (const juce::String& parameterId, float newValue)
    {
        fieldOf (processor, field, index) = convert (newValue);
        fanOut<fanOuts...> (processor);
        if constexpr (withTail)
            processor.onParameterChanged (parameterId, newValue);
    };
}

// Functions rather than variables pointing at storeConverted: clang does not
// emit a specialization that is only reached through such a variable and
// called directly, and the link fails.
template <auto field, bool withTail, FanOut... fanOuts>
Body store (Processor& processor, const juce::String& id, size_t index)
{
    return storeConverted<field, withTail, asIs, fanOuts...> (processor, id, index);
}

template <auto field, bool withTail, FanOut... fanOuts>
Body storeWhole (Processor& processor, const juce::String& id, size_t index)
{
    return storeConverted<field, withTail, whole, fanOuts...> (processor, id, index);
}
} // namespace ListenerShapes
