#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Whether a block taken from a display queue carries signal: a sample that is
// not exactly 0 (a NaN counts as signal). A block without channel or samples
// carries none. Shared by the oscilloscope and the output level view, which
// stop rendering while their blocks carry none.
inline bool holdsSignal (const juce::AudioBuffer<float>& block)
{
    if (block.getNumChannels() == 0)
        return false;

    const auto* samples = block.getReadPointer (0);
    for (int i = 0; i < block.getNumSamples(); ++i)
        if (samples[i] != 0.0f)
            return true;

    return false;
}

// How long a display block of this many samples lasts, in ms (0 while the
// sample rate is not known).
inline double blockDurationMs (int samples, double sampleRate)
{
    return sampleRate > 0.0 && samples > 0 ? 1000.0 * samples / sampleRate : 0.0;
}
