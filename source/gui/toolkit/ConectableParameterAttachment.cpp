/*
 * Carries parameter changes to callbacks on the message thread. The listener stores the newest
 * normalised value, then delivers it at once or raises a flag for poll, which takes that flag
 * first and then compares three write counts with those it saw last. Both routes end in
 * deliverParameterValue, which converts the value to the parameter's own range. Only the latest
 * value is kept, so several changes between two polls give one callback.
 */
#include "gui/toolkit/ConectableParameterAttachment.h"

#include "gui/toolkit/ShownChanges.h"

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
}

void ConectableParameterAttachment::attachToValue()
{
    const auto value = parameter.getConnectableValue();
    if (value == nullptr)
        return;

    seenBaseWrites = value->baseWriteCount();
    seenDisplayWrites = value->displayWriteCount();
    seenModulationStates = value->modulationStateCount();
    value->markShownByEditor();
    watchingValue = true;
}

void ConectableParameterAttachment::detachFromValue()
{
    watchingValue = false;
}

void ConectableParameterAttachment::sendInitialUpdate()
{
    // This takes the same path as a real change, so a call off the message thread would only leave
    // the value for the next poll.
    parameterValueChanged (parameter.getParameterIndex(), parameter.getValue());
}

void ConectableParameterAttachment::poll()
{
    // The flag is cleared before the value is read, so a change landing in between raises it again
    // and is delivered next time. The acquire pairs with the release in parameterValueChanged,
    // which makes the value stored before the flag visible here.
    if (parameterChangePending.exchange (false, std::memory_order_acquire))
        deliverParameterValue();

    if (! watchingValue)
        return;

    const auto value = parameter.getConnectableValue();
    if (value == nullptr)
        return;

    // Each count is taken before its callback reads the value: a write that
    // lands in between moves the count again and is delivered next tick.
    if (const auto count = value->modulationStateCount(); count != seenModulationStates)
    {
        // Stored before the callback runs, so a callback that polls again does not report the same
        // change twice.
        seenModulationStates = count;
        if (onModulatedChanged)
            onModulatedChanged (value->lastNotedModulationState());
    }
    if (const auto count = value->baseWriteCount(); count != seenBaseWrites)
    {
        seenBaseWrites = count;
        if (onBaseValueChanged)
            onBaseValueChanged();
    }
    if (const auto count = value->displayWriteCount(); count != seenDisplayWrites)
    {
        seenDisplayWrites = count;
        if (onDisplayValueChanged)
            onDisplayValueChanged();
    }
}

void ConectableParameterAttachment::parameterValueChanged (int, float newValue)
{
    lastValue.store (newValue, std::memory_order_relaxed);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // The delivery below stands in for one still pending from another thread, which the next
        // poll would otherwise repeat.
        parameterChangePending.store (false, std::memory_order_relaxed);
        deliverParameterValue();
    }
    else
    {
        parameterChangePending.store (true, std::memory_order_release);
        ShownChanges::note();
    }
}

void ConectableParameterAttachment::parameterGestureChanged (int, bool) {}

void ConectableParameterAttachment::deliverParameterValue()
{
    if (parameterChangedCallback)
        parameterChangedCallback (parameter.convertFrom0to1 (lastValue.load (std::memory_order_relaxed)));
}
