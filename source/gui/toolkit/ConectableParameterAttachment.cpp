#include "gui/toolkit/ConectableParameterAttachment.h"

ConectableParameterAttachment::ConectableParameterAttachment (AudioParameterConnectableValue& parameterToUse,
                                                              std::function<void (float)> callback,
                                                              juce::UndoManager* undoManagerToUse)
    : parameter (parameterToUse),
      undoManager (undoManagerToUse),
      parameterChangedCallback (std::move (callback))
{
    parameter.addListener (this);
}

ConectableParameterAttachment::~ConectableParameterAttachment()
{
    // The parameter holds its listener lock while it calls listeners, so a
    // change arriving on another thread has finished when this returns.
    parameter.removeListener (this);
    cancelPendingUpdate();
    detachFromValue();
}

void ConectableParameterAttachment::attachToValue()
{
    const auto value = parameter.getConnectableValue();
    if (value == nullptr)
        return;

    value->onBaseValueChanged = [this]
    {
        if (onBaseValueChanged)
            onBaseValueChanged();
    };
    value->onModulationStateChanged = [this] (bool modulated)
    {
        if (onModulatedChanged)
            onModulatedChanged (modulated);
    };
    value->onDisplayValueChanged = [this]
    {
        if (onDisplayValueChanged)
            onDisplayValueChanged();
    };
}

void ConectableParameterAttachment::detachFromValue()
{
    const auto value = parameter.getConnectableValue();
    if (value == nullptr)
        return;

    value->onBaseValueChanged = nullptr;
    value->onModulationStateChanged = nullptr;
    value->onDisplayValueChanged = nullptr;
}

void ConectableParameterAttachment::sendInitialUpdate()
{
    parameterValueChanged (parameter.getParameterIndex(), parameter.getValue());
}

void ConectableParameterAttachment::parameterValueChanged (int, float newValue)
{
    {
        const juce::ScopedLock lock (lastValueLock);
        lastValue = newValue;
    }

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void ConectableParameterAttachment::parameterGestureChanged (int, bool) {}

void ConectableParameterAttachment::handleAsyncUpdate()
{
    float normalised = 0.0f;
    {
        const juce::ScopedLock lock (lastValueLock);
        normalised = lastValue;
    }

    if (parameterChangedCallback)
        parameterChangedCallback (parameter.convertFrom0to1 (normalised));
}
