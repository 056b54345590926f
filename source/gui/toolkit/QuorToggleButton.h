#pragma once

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/ShownChanges.h"
#include "gui/toolkit/TavrinParamListener.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <memory>

// The editor's on/off switch: a disc, drawn in onColour while its parameter is
// non-zero and in offColour while it is 0. A click writes 1 to a parameter
// that is off and 0 to one that is on (no gesture: a click is not a drag);
// every change of the parameter, from a click, automation or a preset, comes
// back through setState.
//
// A change made on the message thread is applied at once; from any other
// thread (the host's automation, the audio thread) the listener only stores
// it, and the next tick of the editor's clock applies it, so setState and
// onStateChange run on the message thread only.
class QuorToggleButton : public juce::DrawableButton
{
public:
    // The label is the button's name and is not drawn; the style has no effect.
    QuorToggleButton (const juce::String& label, juce::AudioProcessorValueTreeState& parameterState,
                      juce::String parameterId,
                      juce::DrawableButton::ButtonStyle style = juce::DrawableButton::ImageFitted);
    ~QuorToggleButton() override;

    // Message thread: stores the state, tells onStateChange and repaints;
    // every call does all three, also when the state is unchanged.
    void setState (bool newState);

    // Message thread: applies a state stored from another thread since the
    // last tick (the clock calls it; tests may too).
    void poll();

    void paint (juce::Graphics&) override;
    void resized() override;

    std::atomic<bool> state { true };

    // Hides the framework button's own onStateChange (hover and press), which
    // this button has no use for: owners hear of the parameter's state here.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow-field")
    std::function<void (bool)> onStateChange;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    juce::Colour onColour { 0 };
    juce::Colour offColour { 0 };

private:
    std::shared_ptr<TavrinParamListener> listener;
    juce::AudioProcessorValueTreeState& parameters;
    const juce::String parameterID;

    enum : int { nothingPending, pendingOff, pendingOn };
    std::atomic<int> pendingState { nothingPending };
    EditorTick tick { *this, [this] { poll(); }, ShownChanges::gate };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorToggleButton)
};
