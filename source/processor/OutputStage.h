#pragma once

#include "parameters/RelaxedAtomic.h"
#include "processor/OutputHistoryLine.h"
#include "synth/PendingValue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The last stage of every rendered block, after the effects: the output gain,
// a soft limit above 0.99, the history of both channels and the declick that
// hides voice rebuilds (fade out, a run of cleared blocks, fade in). The
// processor owns one; its render loop calls process on the audio thread and
// then feeds the display queues when process says the block may be shown.
//
// The gain target and the declick start come from other threads (the output
// gain listener, a preset load, a voice rebuild): the target is handed over
// through a one-slot mailbox and the declick fields are relaxed atomics, so a
// request lands at the next block.
class OutputStage
{
public:
    static constexpr float limitThreshold = 0.99f;
    static constexpr float limitRange = 0.00999999f;

    // The gain of an output gain parameter value v (0..1): 1 − (1 − v)^0.2.
    static float gainForParameter (float v) noexcept;

    // x above 0.99 in magnitude bends smoothly towards 1.0 (which it never
    // exceeds); smaller values pass unchanged. A value that is not a finite
    // number becomes 0, so the host never receives one.
    static float softLimit (float x) noexcept;

    // The gain stage at the rate with a 1 ms ramp, the once-per-block smoother
    // with floor (0.0001 × rate) steps, settled on its target, and both history
    // lines emptied. Not while a block runs.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    // Any thread: the gain the output moves to (a jump when the smoother has no
    // steps, else a short ramp).
    void setGainTarget (float gain) noexcept { pendingGainTarget.post (gain); }

    // Any thread: starts the declick, or lets a running one carry on from where
    // it is. With fadeInFromZero the fade-in restarts at gain 0.
    void startDeclick (bool fadeInFromZero) noexcept;

    // Audio thread, once per rendered block: gain, soft limit, history, declick.
    // Returns whether the block may go to the display queues (false while the
    // declick fades out or clears blocks). Offline rendering skips the cleared
    // blocks.
    bool process (juce::AudioBuffer<float>& buffer, bool offline) noexcept;

    float getCurrentGain() const noexcept { return lastOutputGain; }

    // Declick state, readable from any thread.
    RelaxedAtomic<bool> declickActive { false };
    RelaxedAtomic<float> fadeInGain { 0.0f };
    RelaxedAtomic<int> clearedBlockCount { 0 };
    static constexpr int clearedBlockLimit = 30;
    static constexpr float fadeInStep = 0.1f;
    static constexpr float declickStep = 0.01f;

    OutputHistoryLine outputHistoryLeft, outputHistoryRight;

private:
    void applyGain (juce::AudioBuffer<float>& buffer) noexcept;
    // Returns whether the block goes on to the queues.
    bool declick (juce::AudioBuffer<float>& buffer, bool offline) noexcept;

    juce::dsp::Gain<float> outputGainStage;
    juce::SmoothedValue<float> outputGainSmoother;
    PendingValue<float> pendingGainTarget;
    float lastOutputGain = 0.0f;
    float declickLevel = 1.0f;
};
