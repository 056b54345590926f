#include "parameters/ParameterStateGuards.h"
#include "parameters/AudioParameterConnectableValue.h"
#include <cmath>
#include <optional>

namespace
{
const juce::Identifier idProperty ("id"), valueProperty ("value"), playedValueProperty ("playedValue"),
    keepsPlayedValuesProperty ("playedValuesKept");

// A stored number that is finite, limited to the parameter's range.
std::optional<float> storedNumber (const juce::ValueTree& entry, const juce::Identifier& property,
                                   const AudioParameterConnectableValue& parameter)
{
    if (! entry.hasProperty (property))
        return std::nullopt;
    const auto stored = (double) entry.getProperty (property);
    if (! std::isfinite (stored))
        return std::nullopt;
    return juce::jlimit (parameter.range.start, parameter.range.end, (float) stored);
}

// Gives the state the exact number too, once the parameter's own value has it.
void storeExactValue (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                      juce::ValueTree stateEntry, float exact)
{
    // The raw value first: the tree change below then finds nothing to do.
    state.getRawParameterValue (id)->store (exact);
    if (stateEntry.isValid())
        stateEntry.setProperty (valueProperty, exact, nullptr);
}
}

void startModulatableParametersAtExactDefaults (juce::AudioProcessorValueTreeState& state)
{
    for (auto entry : state.state)
    {
        const auto id = entry.getProperty (idProperty).toString();
        auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (state.getParameter (id));
        if (parameter == nullptr)
            continue;

        parameter->setExactValue (parameter->defaultValue);
        storeExactValue (state, id, entry, parameter->defaultValue);
    }
}

void replaceNonFiniteParameterValues (juce::ValueTree& stateToLoad, const juce::AudioProcessorValueTreeState& current)
{
    for (int i = stateToLoad.getNumChildren(); --i >= 0;)
    {
        auto entry = stateToLoad.getChild (i);
        if (! entry.hasProperty (valueProperty) || std::isfinite ((double) entry.getProperty (valueProperty)))
            continue;

        if (auto* currentValue = current.getRawParameterValue (entry.getProperty (idProperty).toString()))
            entry.setProperty (valueProperty, currentValue->load(), nullptr);
        else
            stateToLoad.removeChild (i, nullptr);
    }
}

void restoreExactModulatableValues (const juce::ValueTree& storedState, juce::AudioProcessorValueTreeState& state)
{
    for (const auto& entry : storedState)
    {
        const auto id = entry.getProperty (idProperty).toString();
        auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (state.getParameter (id));
        if (parameter == nullptr)
            continue;

        const auto exact = storedNumber (entry, valueProperty, *parameter);
        if (! exact)
            continue;

        parameter->setExactValue (*exact);
        if (const auto played = storedNumber (entry, playedValueProperty, *parameter))
            parameter->setPlayedBase (*played);
        storeExactValue (state, id, state.state.getChildWithProperty (idProperty, id), *exact);
    }
}

juce::ValueTree copyStateWithCurrentValues (juce::AudioProcessorValueTreeState& state)
{
    auto copy = state.copyState();
    for (auto entry : copy)
    {
        const auto* parameter = state.getParameter (entry.getProperty (idProperty).toString());
        if (parameter == nullptr)
            continue;

        // A tree restored earlier may carry a played value that no longer stands.
        entry.removeProperty (playedValueProperty, nullptr);
        if (const auto* connectable = dynamic_cast<const AudioParameterConnectableValue*> (parameter))
        {
            entry.setProperty (valueProperty, connectable->getKnownValue(), nullptr);
            if (connectable->playsUnknownBase())
                entry.setProperty (playedValueProperty, connectable->getConnectableValue()->baseValue.load(), nullptr);
        }
        else
        {
            entry.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
        }
    }
    copy.setProperty (keepsPlayedValuesProperty, true, nullptr);
    return copy;
}

bool keepsPlayedValues (const juce::ValueTree& storedState)
{
    return storedState.hasProperty (keepsPlayedValuesProperty);
}

void replaceStateKeepingExactValues (juce::AudioProcessorValueTreeState& state, juce::ValueTree storedState)
{
    replaceNonFiniteParameterValues (storedState, state);
    const auto stored = storedState.createCopy();
    state.replaceState (storedState);
    restoreExactModulatableValues (stored, state);
}
