#pragma once

#include "synth/PendingValue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// The last stage of every rendered block, after the effects: the output gain
// and a soft limit above 0.99. The processor owns one; its render loop calls
// process on the audio thread and then feeds the display queues. (Voice
// rebuilds need nothing here: the synthesizer fades the old voices out itself.)
//
// The gain target comes from other threads (the output gain listener): it is
// handed over through a one-slot mailbox and lands at the next block.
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

    // The gain stage at the rate with a 1 ms ramp and the once-per-block smoother
    // with floor (0.0001 × rate) steps, settled on its target. Not while a block runs.
    void prepare (double sampleRate, int maximumBlockSize, int numChannels);

    // The gain stage back at 0, as in a new instance: the next block ramps it
    // to the gain over 1 ms. Allocates nothing; not while a block runs on
    // another thread.
    void startFromSilence() noexcept;

    // Any thread: the gain the output moves to (a jump when the smoother has no
    // steps, else a short ramp).
    void setGainTarget (float gain) noexcept { pendingGainTarget.post (gain); }

    // Audio thread, once per rendered block: gain, then soft limit.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getCurrentGain() const noexcept { return lastOutputGain; }

private:
    void applyGain (juce::AudioBuffer<float>& buffer) noexcept;

    juce::dsp::Gain<float> outputGainStage;
    juce::SmoothedValue<float> outputGainSmoother;
    PendingValue<float> pendingGainTarget;
    float lastOutputGain = 0.0f;
};
