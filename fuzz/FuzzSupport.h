#pragma once

// What both fuzzers share: a process set up as the tests set theirs up (the
// framework's message manager on this thread, HOME in a fresh folder so no
// input can touch a real user's presets or settings), a processor prepared as
// a host prepares it, and a few rendered blocks with notes, through which
// whatever an input set reaches the engine.
#include "processor/QuorvaneAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// The entry points libFuzzer calls, declared once for every target.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace fuzzsupport
{
inline void initialise()
{
    auto home = juce::File::createTempFile ("quorvane-fuzz-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::initialiseJuce_GUI();
}

// One processor for the whole run, as a host keeps one instance and restores
// into it again and again (building one per input would leave time for a few
// hundred inputs a minute). Every input starts from the sound it had when new.
inline QuorvaneAudioProcessor& freshSound()
{
    static auto processor = []
    {
        auto p = std::make_unique<QuorvaneAudioProcessor>();
        p->prepareToPlay (48000.0, 256);
        return p;
    }();
    static const auto initial = []
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }();
    processor->setStateInformation (initial.getData(), (int) initial.getSize());
    return *processor;
}

// Long enough for a voice rebuild the input asked for and the notes after it.
inline void play (QuorvaneAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3; ++block)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + 12 * block, (juce::uint8) 100), 17 * block);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}
} // namespace fuzzsupport
