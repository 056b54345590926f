#pragma once

#include "parameters/AudioParameterConnectableValue.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cstdint>
#include <functional>

// The parameter side of a knob attachment. Like the framework's parameter
// attachment it listens to one parameter and delivers each change to a value
// callback on the message thread: at once when the change was made there;
// from any other thread the listener only stores the value, and the next poll
// delivers it. It also watches the change counts of the parameter's
// ConnectableValue (base written, display value written, modulated state
// noted) and calls the three callbacks below from poll when they moved.
//
// poll runs on the message thread at each tick of the knob's editor clock, so
// whatever thread wrote the parameter never waits for or calls the editor.
// The watching runs only between attachToValue and detachFromValue.
class ConectableParameterAttachment : private juce::AudioProcessorParameter::Listener
{
public:
    ConectableParameterAttachment (AudioParameterConnectableValue& parameter,
                                   std::function<void (float)> parameterChangedCallback,
                                   juce::UndoManager* undoManager);
    ~ConectableParameterAttachment() override;

    // Starts watching the value's counts from where they stand now.
    void attachToValue();
    void detachFromValue();

    // Delivers the parameter's current value as if it had just changed.
    void sendInitialUpdate();

    // Message thread: delivers what changed since the last poll.
    void poll();

    std::function<void()> onBaseValueChanged;
    std::function<void (bool)> onModulatedChanged;
    std::function<void()> onDisplayValueChanged;

    AudioParameterConnectableValue& parameter;
    juce::UndoManager* undoManager = nullptr;
    std::function<void (float)> parameterChangedCallback;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void deliverParameterValue();

    std::atomic<float> lastValue { 0.0f };
    std::atomic<bool> parameterChangePending { false };

    bool watchingValue = false;
    std::uint32_t seenBaseWrites = 0, seenDisplayWrites = 0, seenModulationStates = 0;

    JUCE_DECLARE_NON_COPYABLE (ConectableParameterAttachment)
};
