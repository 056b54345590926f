#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// A parameter-state listener that hands every change of the parameters it is
// registered under to a function its owner sets, so an owner reacts to many
// parameters with lambdas instead of a listener class each. The processor
// keeps one per parameter it follows (the six effect positions share one, the
// voice-variance offsets share another); the editor's panels and buttons use
// it too, under the name TavrinParamListener.
//
// The parameter state calls parameterChanged synchronously, on whichever
// thread changed the parameter, with the new value in the parameter's own
// units, and only when that value differs from the last one delivered. The
// state keeps a plain pointer: an owner removes every registration before the
// listener goes.
class ParameterCallbackListener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    using Callback = std::function<void (const juce::String& parameterID, float newValue)>;

    ParameterCallbackListener() = default;
    explicit ParameterCallbackListener (Callback function) : callback (std::move (function)) {}
    ~ParameterCallbackListener() override;

    // Calls callback with the same arguments; does nothing while it is empty.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Set by the owner, before or after registering; empty at construction.
    Callback callback;

    JUCE_DECLARE_NON_COPYABLE (ParameterCallbackListener)
};
