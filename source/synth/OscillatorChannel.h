#pragma once

#include "parameters/ConnectableValue.h"
#include "synth/FastPanner.h"
#include "synth/OscManager.h"

#include <juce_audio_basics/juce_audio_basics.h>

// One oscillator of a voice and what carries it into the voice's mix: its
// gain and pan smoothers, its panner and the pan the panner was last given.
// The voice (SynthVoice) sets the smoothers' targets at its control ticks
// and mixes each stretch of the oscillator's samples in; audio thread only.
class OscillatorChannel
{
public:
    static constexpr float frequencyCeiling = 21000.0f;

    // A control tick: the oscillator's frequency from its base frequency and
    // the cents above it (worked out only when they changed since the last
    // tick), the gain and pan smoothers aimed at their values and the shape
    // taken. compareWithApplied: look at what was last applied instead of
    // the values' change flags (the first oscillator does).
    void updateControls (float cents, ConnectableValue& gain, ConnectableValue& pan, ConnectableValue& shape,
                         bool compareWithApplied) noexcept;

    // Adds numSamples of wave into left / right with the channel's gain and
    // pan, both smoothed sample by sample.
    void mixInto (const float* wave, int numSamples, float* left, float* right) noexcept;

    // Whether neither the gain nor the pan moves: a smoother at rest gives
    // its target on every sample, so one look serves a whole stretch.
    bool isSteady() const noexcept { return ! gainSmoother.isSmoothing() && ! panSmoother.isSmoothing(); }

    // The wave of each of `count` steady channels (in order) summed into
    // left / right, which it overwrites: each sample exactly as clearing them
    // and then calling every channel's mixInto gives it, in one pass.
    static void mixSteady (OscillatorChannel* const* steadyChannels, const float* const* waves, int count, int numSamples,
                           float* left, float* right) noexcept;

    // numSamples of a resting voice: the smoothers step as mixing steps them
    // and the pan stands where mixing leaves it; the oscillator rests too.
    void rest (int numSamples) noexcept;

    OscManager oscillator;
    juce::SmoothedValue<float> gainSmoother, panSmoother;
    FastPanner panner;
    float lastPan = 0.0f;
    float appliedCents = 0.0f;   // the cents the frequency was last worked out for
    double appliedShape = 0.0;

private:
    void aimPanner (float pan) noexcept;

    // A steady channel's gain and panner gains for a stretch, taken as
    // mixing takes them (one step of each smoother, the panner aimed).
    struct SteadyGains
    {
        float left, right, gain;
    };
    SteadyGains takeSteadyGains() noexcept;
    // mixSteady for processors with AVX: the same products and sums sample
    // by sample, so the same bits.
    [[gnu::target ("avx")]] static void mixSteadyWide (const SteadyGains* gains, const float* const* waves, int count,
                                                      int numSamples, float* left, float* right) noexcept;
};
