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
}

void storeValuesInStateTree (juce::AudioProcessorValueTreeState& state, const std::vector<StoredValue>& values)
{
    if (values.empty())
        return;

    // Both calls hold the lock the framework's flush holds. The values are
    // the ones the parameters and their raw values hold already, so the
    // replaced tree changes no parameter.
    auto tree = state.copyState();
    for (const auto& [id, value] : values)
        if (auto entry = tree.getChildWithProperty (idProperty, id); entry.isValid())
            entry.setProperty (valueProperty, value, nullptr);
    state.replaceState (tree);
}

void storeModulatableValues (juce::AudioProcessorValueTreeState& state,
                             const std::function<float (AudioParameterConnectableValue&)>& valueOf)
{
    std::vector<StoredValue> values;
    for (const auto& entry : state.copyState())
    {
        const auto id = entry.getProperty (idProperty).toString();
        auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (state.getParameter (id));
        if (parameter == nullptr)
            continue;

        const float value = valueOf (*parameter);
        state.getRawParameterValue (id)->store (value);
        values.push_back ({ id, value });
    }
    storeValuesInStateTree (state, values);
}

void startModulatableParametersAtExactDefaults (juce::AudioProcessorValueTreeState& state)
{
    storeModulatableValues (state, [] (AudioParameterConnectableValue& parameter)
    {
        parameter.setExactValue (parameter.defaultValue);
        return parameter.defaultValue;
    });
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
    std::vector<StoredValue> exactValues;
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
        state.getRawParameterValue (id)->store (*exact);
        exactValues.push_back ({ id, *exact });
    }
    storeValuesInStateTree (state, exactValues);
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
