#pragma once

#include "synth/FastPanner.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The last stage of a voice: its own pan, the output it adds to the mix, the
// last sample it gave and how long it has been quiet. The voice (SynthVoice)
// runs it once per stretch on the audio thread.
class VoiceOutput
{
public:
    static constexpr float silenceLevel = 1.0e-6f;   // -120 dBFS
    static constexpr int quietSamplesToRest = 256;
    // The longest stretch the voice renders at once.
    static constexpr int maxStretch = 64;

    // The voice pan's gains for each sample of a stretch.
    void panGains (float target, int numSamples, float* gainsLeft, float* gainsRight) noexcept;

    // The stretch's samples, panned, added to outLeft / outRight (either may
    // be null: rendered, not written); the last one is kept in lastLeft /
    // lastRight and the quiet samples are counted.
    void write (int numSamples, const float* left, const float* right, const float* panLeft, const float* panRight,
                float* outLeft, float* outRight) noexcept;

    // numSamples of a resting voice: the pan smoother steps as rendering
    // steps it.
    void rest (float target, int numSamples) noexcept;

    // Silent from here on: no last sample, nothing quiet counted yet.
    void clear() noexcept
    {
        lastLeft = lastRight = 0.0f;
        quietSamples = 0;
    }

    // Whether the latest quietSamplesToRest samples were all below silenceLevel.
    bool hasRungOut() const noexcept { return quietSamples >= quietSamplesToRest; }

    juce::SmoothedValue<float> panSmoother;
    FastPanner panner;
    float lastLeft = 0.0f, lastRight = 0.0f;

private:
    int quietSamples = 0;   // the latest samples in a row below silenceLevel (at most quietSamplesToRest)
};
