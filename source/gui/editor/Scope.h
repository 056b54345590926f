#pragma once

#include "gui/editor/ScopeLiss.h"
#include "gui/editor/SilencePacer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class AudioBufferFifo;
class QuorvaneAudioProcessor;

// The oscilloscope of the editor's right section: an X-Y view of the stereo
// output (its only child, ScopeLiss), switched by the parameter SCOPEON.
//
// The processor's audio thread hands the output over through its two scope
// display queues (lock-free, whole blocks). Everything else runs on the
// message thread, driven by two timers (which rest while the output is silent
// or the scope is off, the editor's clock then looking for sound): a drain
// keeps the newest block of each channel, and a render tick (every 60 ms at
// the start rate) turns it into a trace and repaints the view,
// only while the output is not silent and a block arrived since the last
// trace (a host that stopped processing leaves the picture as it is); the
// first silent block clears the trace once. While SCOPEON is 0 nothing drains
// or renders and the view keeps its last picture; the queues then fill up (the processor drops blocks once 29 wait), and the
// first drain after switching on takes them all, ending on the newest.
//
// The render tick drains just before it draws; a drain tick of its own
// (every 9 ms at the start rate, or as rarely as the queue allows) runs only
// for blocks so short that the queue would fill up in between. On screen the
// render tick rides on the window's frames at its own pace (SilencePacer).
//
// SCOPEON may change on any thread (host automation): its listener only
// stores the switch, and the next drain tick, on the message thread, repaints.
class Scope : public juce::Component,
              public juce::MultiTimer,
              public juce::AudioProcessorValueTreeState::Listener
{
public:
    enum TimerId { renderTimer = 1, drainTimer = 2 };

    // Every new scope starts at this rate: render every 2 × 30 ms, drain
    // every (int) (0.3 × 30) ms.
    static constexpr int startRate = 30;

    Scope (juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor);
    ~Scope() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;

    // Keeps blocks of n samples from now on: resizes both histories, renders
    // once more from what the view holds and repaints the whole view.
    void setHistoryLength (int n);

    // The display rate the processor reports (through its scope-rate hook):
    // restarts the render tick at 2 × rate ms and the drain tick, where it
    // runs, at (int) (0.3 × rate) ms at least (and at least 1 ms).
    void setRate (int newRate);

    int getRate() const noexcept { return rate; }
    static int renderIntervalFor (int rate) noexcept;
    static int drainIntervalFor (int rate) noexcept;

    // Stops both ticks for good (tests step them by hand through timerCallback).
    void stopTicks();
    bool isWaitingForSound() const noexcept { return pacer.isWaitingForSound(); }

    bool isOn() const noexcept { return on.load(); }
    const ScopeLiss& getView() const noexcept { return liss; }
    ScopeLiss& getView() noexcept { return liss; }
    const juce::AudioBuffer<float>& getRightHistory() const noexcept { return rightHistory; }
    const juce::AudioBuffer<float>& getLeftHistory() const noexcept { return leftHistory; }

private:
    void drain();
    void render();
    void copyHistoriesToView();

    QuorvaneAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<bool> on { true };
    bool shownOn = true;   // the switch as the message thread last acted on it
    bool quiet = false;
    bool wasQuiet = false;
    bool clearPending = false;
    bool traceIsNew = true;   // a block arrived since the last trace was rendered
    int rate = startRate;
    juce::AudioBuffer<float> rightHistory, leftHistory;
    juce::AudioBuffer<float> poppedRight, poppedLeft;   // reused, so a drain allocates nothing
    ScopeLiss liss;

    SilencePacer pacer { *this, *this, drainTimer, renderTimer, [this] { drain(); }, [this] { render(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scope)
};
