#pragma once

#include "parameters/AudioParameterConnectableValue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// The parameter side of a knob attachment. Like the framework's parameter
// attachment it listens to one parameter and delivers each change to a value
// callback on the message thread (at once when the change was made there,
// otherwise through an asynchronous update). It also forwards the three
// editor hooks of the parameter's ConnectableValue (base written, display
// value written, modulated state changed) to the three callbacks below, on
// whichever thread fired them.
//
// The forwarding runs only between attachToValue and detachFromValue: the
// owner fills the callbacks first, so no thread ever calls one while it is
// being assigned, and detaching waits for a forward in progress on another
// thread. A value holds one hook of each kind, so a second attachment to the
// same parameter takes the hooks over, and detaching either leaves the value
// with none.
class ConectableParameterAttachment : private juce::AudioProcessorParameter::Listener,
                                      private juce::AsyncUpdater
{
public:
    ConectableParameterAttachment (AudioParameterConnectableValue& parameter,
                                   std::function<void (float)> parameterChangedCallback,
                                   juce::UndoManager* undoManager);
    ~ConectableParameterAttachment() override;

    // Installs the three forwarding hooks into the parameter's value,
    // replacing whatever was there.
    void attachToValue();
    // Empties the value's three hooks; a hook running on another thread has
    // finished when this returns.
    void detachFromValue();

    // Delivers the parameter's current value as if it had just changed.
    void sendInitialUpdate();

    std::function<void()> onBaseValueChanged;
    std::function<void (bool)> onModulatedChanged;
    std::function<void()> onDisplayValueChanged;

    juce::CriticalSection lastValueLock;
    AudioParameterConnectableValue& parameter;
    float lastValue = 0.0f;
    juce::UndoManager* undoManager = nullptr;
    std::function<void (float)> parameterChangedCallback;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (ConectableParameterAttachment)
};
