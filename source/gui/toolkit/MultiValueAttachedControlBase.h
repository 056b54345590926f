#pragma once

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/ShownChanges.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <memory>

// Keeps one control in step with several parameters of a parameter state.
// A change made on the message thread is applied at once; one made on any
// other thread is only stored (a value per ID and a pending flag, all atomic),
// and the next tick of the control's editor clock applies every ID again, in
// order, from the values last received. The derived class applies a value to
// its control in setValue (message thread only).
class MultiValueAttachedControlBase : public juce::AudioProcessorValueTreeState::Listener
{
public:
    // control: the component whose editor's clock carries changes from other threads.
    MultiValueAttachedControlBase (juce::AudioProcessorValueTreeState& state, const juce::StringArray& parameterIds,
                                   juce::Component& control);
    ~MultiValueAttachedControlBase() override;

    // Any thread, in the parameter's own units.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // Message thread: applies what other threads stored since the last tick.
    void poll();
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
    // One per ID, in paramIDs' order; written on the thread that changed a
    // parameter, read on the message thread.
    std::unique_ptr<std::atomic<float>[]> lastValues;
    std::atomic<bool> changePending { false };
    EditorTick tick;

    JUCE_DECLARE_NON_COPYABLE (MultiValueAttachedControlBase)
};
