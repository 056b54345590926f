#pragma once

#include "gui/toolkit/TavrinParamListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <limits>

// The shape value a waveform drawing shows, followed from its parameter. The
// listener runs on whichever thread changed the parameter (the host's under
// automation) and only stores the value, flagging it when it differs from the
// last one flagged; the owner's editor tick takes the flag on the message
// thread, so a value that comes again redraws nothing. Registers itself when
// built and unregisters when destroyed (message thread both).
class ShapeWatch
{
public:
    ShapeWatch (juce::AudioProcessorValueTreeState& state, juce::String id)
        : parameters (state), parameterId (std::move (id))
    {
        current = parameters.getRawParameterValue (parameterId)->load();

        // The function goes in before the registration: it may be called on
        // another thread as soon as it is registered.
        listener.callback = [this] (const juce::String&, float value)
        {
            current = value;
            if (! (lastFlagged.load() == value))
            {
                lastFlagged = value;
                changed = true;
            }
        };
        parameters.addParameterListener (parameterId, &listener);
    }

    ~ShapeWatch() { parameters.removeParameterListener (parameterId, &listener); }

    float value() const noexcept { return current.load(); }

    // Message thread: whether a new value came since the last call.
    bool takeChange() noexcept { return changed.exchange (false); }

private:
    juce::AudioProcessorValueTreeState& parameters;
    const juce::String parameterId;
    TavrinParamListener listener;
    std::atomic<float> current { 0.0f };
    std::atomic<float> lastFlagged { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<bool> changed { false };

    JUCE_DECLARE_NON_COPYABLE (ShapeWatch)
};
