#include "gui/toolkit/MultiValueAttachedControlBase.h"
#include "parameters/EditorChange.h"

MultiValueAttachedControlBase::MultiValueAttachedControlBase (juce::AudioProcessorValueTreeState& stateToUse,
                                                              const juce::StringArray& parameterIds)
    : state (stateToUse),
      paramIDs (parameterIds)
{
    for (const auto& id : paramIDs)
    {
        state.addParameterListener (id, this);
        const juce::ScopedLock lock (lastValuesLock);
        lastValues.set (id, 0);
    }
}

MultiValueAttachedControlBase::~MultiValueAttachedControlBase() = default;

void MultiValueAttachedControlBase::parameterChanged (const juce::String& parameterID, float newValue)
{
    {
        const juce::ScopedLock lock (lastValuesLock);
        lastValues.set (parameterID, (double) newValue);
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        setValue (parameterID, newValue);
    }
    else
    {
        triggerAsyncUpdate();
    }
}

float MultiValueAttachedControlBase::lastValueOf (const juce::String& parameterID) const
{
    const juce::ScopedLock lock (lastValuesLock);
    if (const auto* value = lastValues.getVarPointer (parameterID))
        return (float) *value;
    return 0.0f;
}

void MultiValueAttachedControlBase::handleAsyncUpdate()
{
    for (const auto& id : paramIDs)
        setValue (id, lastValueOf (id));
}

void MultiValueAttachedControlBase::sendInitialUpdate()
{
    for (const auto& id : paramIDs)
        if (const auto* value = state.getRawParameterValue (id))
            parameterChanged (id, value->load());
}

void MultiValueAttachedControlBase::removeListeners()
{
    for (const auto& id : paramIDs)
        state.removeParameterListener (id, this);
}

void MultiValueAttachedControlBase::setNewDenormalisedValue (const juce::String& parameterID, float value)
{
    auto* parameter = state.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    const auto normalised = state.getParameterRange (parameterID).convertTo0to1 (value);
    if (parameter->getValue() != normalised)
        EditorChange::setFromEditor (*parameter, normalised);
}
