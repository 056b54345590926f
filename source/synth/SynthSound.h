#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The one sound the synthesizer holds: every voice plays it for every note on
// every MIDI channel. The processor adds exactly one at construction; it holds
// no data.
class SynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
