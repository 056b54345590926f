/*
 * Wraps callback bodies in listener objects and attaches them to one of the two parameter states.
 * Attachments go through registerUnder, which also records state, ID and listener; the destructor
 * and find work from those records alone.
 */
#include "processor/ParameterListeners.h"

ParameterListeners::ParameterListeners (juce::AudioProcessorValueTreeState& mainStateToUse,
                                        juce::AudioProcessorValueTreeState& voiceVarianceStateToUse)
    : mainState (mainStateToUse), voiceVarianceState (voiceVarianceStateToUse)
{
}

ParameterListeners::~ParameterListeners()
{
    // The listeners still exist while this body runs, so the recorded pointers are valid; both
    // states must outlive this object.
    for (const auto& registration : registrations)
        registration.state->removeParameterListener (registration.id, registration.listener);
}

ParameterCallbackListener& ParameterListeners::add (Body body)
{
    // Growing a deque at its end leaves references to its elements valid, so addresses already
    // given to a state stay good.
    return listeners.emplace_back (std::move (body));
}

void ParameterListeners::registerUnder (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                        ParameterCallbackListener& listener)
{
    // Every ID named by a listener group is a parameter of its state.
    jassert (state.getParameter (id) != nullptr);
    state.addParameterListener (id, &listener);
    registrations.push_back ({ &state, id, &listener });
}

void ParameterListeners::listen (const juce::String& id, Body body)
{
    registerUnder (mainState, id, add (std::move (body)));
}

void ParameterListeners::listenShared (const juce::StringArray& ids, Body body, bool onVoiceVarianceState)
{
    // The body is moved into a single listener before the loop, since it could not be moved again
    // for each ID.
    auto& listener = add (std::move (body));
    for (const auto& id : ids)
        registerUnder (onVoiceVarianceState ? voiceVarianceState : mainState, id, listener);
}

ParameterCallbackListener* ParameterListeners::find (const juce::String& id) const
{
    // Looping over states outside makes a main-state match win even when the other was registered
    // earlier.
    for (auto* state : { &mainState, &voiceVarianceState })
        for (const auto& registration : registrations)
            if (registration.state == state && registration.id == id)
                return registration.listener;
    return nullptr;
}

std::vector<ParameterCallbackListener*> ParameterListeners::getListeners()
{
    std::vector<ParameterCallbackListener*> all;
    for (auto& listener : listeners)
        all.push_back (&listener);
    return all;
}
