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
