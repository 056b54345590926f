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

// Copies the state's tree, lets withCopy look at the copy, then gives every
// entry of the copy its parameter's value as it is now and hands the copy
// back to the state. One walk each, whatever the number of parameters.
template <typename WithCopy>
void storeCurrentValuesInStateTree (juce::AudioProcessorValueTreeState& state, WithCopy&& withCopy)
{
    // Both state calls hold the lock the framework's flush holds.
    auto tree = state.copyState();
    withCopy (tree);

    // Last, right before the state takes the copy back: taking it back sets
    // every parameter whose value differs from the copy's, so a value the
    // host set since the copy was taken would otherwise go back, reported to
    // the host as an edit.
    for (auto entry : tree)
        if (const auto* now = state.getRawParameterValue (entry.getProperty (idProperty).toString()))
            if (const float value = now->load(); ! entry.hasProperty (valueProperty) || (float) entry.getProperty (valueProperty) != value)
                entry.setProperty (valueProperty, value, nullptr);

    state.replaceState (tree);
}
} // namespace

void storeModulatableValues (juce::AudioProcessorValueTreeState& state,
                             const std::function<float (AudioParameterConnectableValue&)>& valueOf)
{
    storeCurrentValuesInStateTree (state, [&state, &valueOf] (const juce::ValueTree& tree)
    {
        for (const auto& entry : tree)
        {
            const auto id = entry.getProperty (idProperty).toString();
            if (auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (state.getParameter (id)))
                state.getRawParameterValue (id)->store (valueOf (*parameter));
        }
    });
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
    }
    storeCurrentValuesInStateTree (state, [] (const juce::ValueTree&) {});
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
