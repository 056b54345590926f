#pragma once

#include "parameters/ParameterCallbackListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <deque>
#include <vector>

// The processor's parameter listeners: the ParameterCallbackListener objects
// and their registrations on the two parameter states. The listener groups
// (GlobalListeners, OscillatorListeners, EffectListeners and the processor's
// voice-variance listener) add their bodies here once, from the processor's
// constructor; the listeners then live as long as the processor.
//
// A body runs on whichever thread changed its parameter, synchronously, with
// the value in the parameter's own units. Registration happens before any
// parameter can change, so a registration and its body go in together.
class ParameterListeners
{
public:
    using Body = ParameterCallbackListener::Callback;

    struct Registration
    {
        juce::AudioProcessorValueTreeState* state;
        juce::String id;
        ParameterCallbackListener* listener;
    };

    ParameterListeners (juce::AudioProcessorValueTreeState& mainState,
                        juce::AudioProcessorValueTreeState& voiceVarianceState);

    // Removes every registration, so no parameter state keeps a pointer to a
    // listener that is gone.
    ~ParameterListeners();

    // A listener of its own under one main-state ID.
    void listen (const juce::String& id, Body body);

    // One listener shared by every ID given, on the main or the voice-variance state.
    void listenShared (const juce::StringArray& ids, Body body, bool onVoiceVarianceState = false);

    // The listener registered under the ID (main state first); nullptr when none.
    ParameterCallbackListener* find (const juce::String& id) const;

    const std::vector<Registration>& getRegistrations() const noexcept { return registrations; }

    // Every listener object, each once.
    std::vector<ParameterCallbackListener*> getListeners();

private:
    ParameterCallbackListener& add (Body body);
    void registerUnder (juce::AudioProcessorValueTreeState& state, const juce::String& id, ParameterCallbackListener& listener);

    juce::AudioProcessorValueTreeState& mainState;
    juce::AudioProcessorValueTreeState& voiceVarianceState;
    std::deque<ParameterCallbackListener> listeners;   // never move once made
    std::vector<Registration> registrations;

    JUCE_DECLARE_NON_COPYABLE (ParameterListeners)
};
