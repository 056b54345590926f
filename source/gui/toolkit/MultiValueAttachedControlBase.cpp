/*
 * Carries parameter changes to a control and the control's edits back to the parameters.
 * parameterChanged stores each value, then applies it directly on the message thread or raises a
 * flag that poll, run by the editor's tick, picks up. Edits go the other way through
 * setNewDenormalisedValue.
 */
#include "gui/toolkit/MultiValueAttachedControlBase.h"

#include "gui/toolkit/ShownChanges.h"
#include "parameters/EditorChange.h"

MultiValueAttachedControlBase::MultiValueAttachedControlBase (juce::AudioProcessorValueTreeState& stateToUse,
                                                              const juce::StringArray& parameterIds,
                                                              juce::Component& control)
    : state (stateToUse),
      paramIDs (parameterIds),
      lastValues (std::make_unique<std::atomic<float>[]> ((size_t) parameterIds.size())),
      tick (control, [this] { poll(); }, ShownChanges::gate)
{
    // Set before the listeners are added, since callbacks can come from other threads from then
    // on.
    for (int i = 0; i < paramIDs.size(); ++i)
        lastValues[(size_t) i].store (0.0f);

    for (const auto& id : paramIDs)
        state.addParameterListener (id, this);
}

// Does not unregister the listeners: removeListeners has to be called earlier, while the derived
// object still exists, or a later change would call into a destroyed one.
MultiValueAttachedControlBase::~MultiValueAttachedControlBase() = default;

void MultiValueAttachedControlBase::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto index = paramIDs.indexOf (parameterID);
    if (index < 0)
        return;

    lastValues[(size_t) index].store (newValue, std::memory_order_relaxed);

    if (juce::MessageManager::existsAndIsCurrentThread())
        setValue (parameterID, newValue);
    else
    {
        // The release pairs with the acquire in poll, so whoever sees the flag also sees the value
        // stored before it.
        changePending.store (true, std::memory_order_release);
        ShownChanges::note();
    }
}

void MultiValueAttachedControlBase::poll()
{
    // Clears the flag before reading the values, so a change arriving during the loop raises it
    // again for the next tick.
    if (! changePending.exchange (false, std::memory_order_acquire))
        return;

    for (const auto& id : paramIDs)
        setValue (id, lastValueOf (id));
}

float MultiValueAttachedControlBase::lastValueOf (const juce::String& parameterID) const
{
    const auto index = paramIDs.indexOf (parameterID);
    return index < 0 ? 0.0f : lastValues[(size_t) index].load (std::memory_order_relaxed);
}

// Calls the virtual setValue when run on the message thread, so the derived object must be
// constructed by then.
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

    // Compared in the normalised range, the form in which the parameter holds its value.
    const auto normalised = state.getParameterRange (parameterID).convertTo0to1 (value);
    if (parameter->getValue() != normalised)
        EditorChange::setFromEditor (*parameter, normalised);
}
