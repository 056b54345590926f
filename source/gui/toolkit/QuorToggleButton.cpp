#include "gui/toolkit/QuorToggleButton.h"

#include "parameters/EditorChange.h"

QuorToggleButton::QuorToggleButton (const juce::String& label, juce::AudioProcessorValueTreeState& parameterState,
                                    juce::String parameterId, juce::DrawableButton::ButtonStyle)
    : juce::DrawableButton (label, juce::DrawableButton::ImageFitted),
      listener (std::make_shared<TavrinParamListener>()),
      parameters (parameterState),
      parameterID (std::move (parameterId))
{
    // The function goes in first: the listener may be called on another
    // thread as soon as it is registered. Off the message thread it only
    // stores the state; the next tick takes it.
    listener->callback = [this] (const juce::String&, float value)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            setState (value != 0.0f);
        else
            pendingState.store (value != 0.0f ? pendingOn : pendingOff, std::memory_order_release);
            ShownChanges::note();
    };
    parameters.addParameterListener (parameterID, listener.get());

    if (const auto* value = parameters.getRawParameterValue (parameterID))
        setState (value->load() != 0.0f);

    onClick = [this]
    {
        const bool wasOn = state.exchange (! state.load());
        if (auto* parameter = parameters.getParameter (parameterID))
            EditorChange::setFromEditor (*parameter, wasOn ? 0.0f : 1.0f);
    };
}

QuorToggleButton::~QuorToggleButton()
{
    // The state's listener lock makes this wait for a change being delivered
    // on another thread; after it the listener is never called again.
    parameters.removeParameterListener (parameterID, listener.get());
    listener.reset();
}

void QuorToggleButton::setState (bool newState)
{
    state = newState;

    if (onStateChange)
        onStateChange (newState);

    repaint();
}

void QuorToggleButton::poll()
{
    const auto pending = pendingState.exchange (nothingPending, std::memory_order_acquire);
    if (pending != nothingPending)
        setState (pending == pendingOn);
}

void QuorToggleButton::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto m = juce::jmin (width, height);
    const auto p = 0.1f * m;
    const auto d = juce::jmax (m - 2.0f * p, 0.0f);

    g.setColour (state ? onColour : offColour);
    g.fillEllipse (width / 2.0f - m / 2.0f + p, height / 2.0f - m / 2.0f + p, d, d);
}

void QuorToggleButton::resized() {}
