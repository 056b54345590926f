#pragma once

// MIDI for tests that render in blocks: events placed by sample position from
// the start of a render, and the share of them that falls in one block.
#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

using TimedEvents = std::vector<std::pair<int, juce::MidiMessage>>;

// Fills midi with the events inside [start, start + length), placed relative to start.
inline void gatherBlockMidi (juce::MidiBuffer& midi, const TimedEvents& events, int start, int length)
{
    midi.clear();
    for (const auto& [position, message] : events)
        if (position >= start && position < start + length)
            midi.addEvent (message, position - start);
}
