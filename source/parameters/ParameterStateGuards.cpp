#include "parameters/ParameterStateGuards.h"
#include "parameters/AudioParameterConnectableValue.h"
#include <cmath>

namespace
{
const juce::Identifier idProperty ("id"), valueProperty ("value");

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

        parameter->getConnectableValue()->setBaseValue (parameter->defaultValue);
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
        if (parameter == nullptr || ! entry.hasProperty (valueProperty))
            continue;

        const auto stored = (double) entry.getProperty (valueProperty);
        if (! std::isfinite (stored))
            continue;
        const auto exact = juce::jlimit (parameter->range.start, parameter->range.end, (float) stored);

        auto& value = *parameter->getConnectableValue();
        if (value.baseValue != exact)
            value.setBaseValue (exact);
        storeExactValue (state, id, state.state.getChildWithProperty (idProperty, id), exact);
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

        if (const auto* connectable = dynamic_cast<const AudioParameterConnectableValue*> (parameter))
            entry.setProperty (valueProperty, connectable->getConnectableValue()->baseValue.load(), nullptr);
        else
            entry.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }
    return copy;
}

void replaceStateKeepingExactValues (juce::AudioProcessorValueTreeState& state, juce::ValueTree storedState)
{
    replaceNonFiniteParameterValues (storedState, state);
    const auto stored = storedState.createCopy();
    state.replaceState (storedState);
    restoreExactModulatableValues (stored, state);
}
