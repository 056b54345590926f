#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Keeps one control in step with several parameters of a parameter state.
// Each change is remembered per ID and applied on the message thread: at once
// when it was made there, otherwise every ID is applied again, in order, from
// the values last received, when the asynchronous update runs. The derived
// class applies a value to its control in setValue (message thread only).
class MultiValueAttachedControlBase : public juce::AudioProcessorValueTreeState::Listener,
                                      public juce::AsyncUpdater
{
public:
    MultiValueAttachedControlBase (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds);
    ~MultiValueAttachedControlBase() override;

    // Any thread, in the parameter's own units.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    virtual void setValue (const juce::String& parameterID, float value) = 0;

    // Applies every existing parameter's current value, in order.
    void sendInitialUpdate();
    void removeListeners();
    // Writes a value in the parameter's units, notifying the host, unless the
    // parameter already holds it. A missing ID writes nothing.
    void setNewDenormalisedValue (const juce::String& parameterID, float value);

    juce::AudioProcessorValueTreeState& state;
    juce::StringArray paramIDs;

protected:
    // The value last received for an ID (0 when none was).
    float lastValueOf (const juce::String& parameterID) const;

private:
    // Written on the thread that changed a parameter, read on the message thread.
    juce::NamedValueSet lastValues;
    juce::CriticalSection lastValuesLock;

    JUCE_DECLARE_NON_COPYABLE (MultiValueAttachedControlBase)
};
