// Whatever MIDI a host or a keyboard sends: random notes at every velocity,
// note-offs of notes never played, pitch wheel, every controller, channel
// pressure, polyphonic aftertouch and program changes, on all sixteen channels.
#include "HostTestSupport.h"

#include <random>

using namespace hosttest;

namespace
{

juce::MidiMessage randomMessage (std::mt19937& random)
{
    // Draws from 0 to limit - 1, so 128 covers a data byte and 16384 the whole 14-bit pitch wheel
    // range.
    const auto byte = [&random] (int limit) { return (int) (random() % (unsigned) limit); };
    const int channel = 1 + byte (16);
    switch (byte (7))
    {
        // Velocity 0 can come up here, which MIDI reads as a note-off.
        case 0:  return juce::MidiMessage::noteOn (channel, byte (128), (juce::uint8) byte (128));
        case 1:  return juce::MidiMessage::noteOff (channel, byte (128), (juce::uint8) byte (128));
        case 2:  return juce::MidiMessage::pitchWheel (channel, byte (16384));
        case 3:  return juce::MidiMessage::controllerEvent (channel, byte (128), byte (128));
        case 4:  return juce::MidiMessage::channelPressureChange (channel, byte (128));
        case 5:  return juce::MidiMessage::aftertouchChange (channel, byte (128), byte (128));
        default: return juce::MidiMessage::programChange (channel, byte (128));
    }
}
} // namespace

TEST (MidiFuzzHost, AnyMidiOnAnyChannelKeepsTheOutputInRangeAndNotesEndWhenAllAreReleased)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    // The body may capture locals by reference because onAudioThread returns only after it has
    // finished.
    onAudioThread ([&]
    {
        // The fixed seed gives a build the same sequence on every run, so a failure can be
        // replayed.
        std::mt19937 random (29);
        std::uniform_int_distribution<int> anySize (1, blockSize), eventsPerBlock (0, 40);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::String firstFault;

        for (int block = 0; block < 400; ++block)
        {
            const int size = anySize (random);
            midi.clear();
            // The remainder keeps each position below size, inside the block; a one-sample block
            // puts all its events at 0.
            for (int e = eventsPerBlock (random); e > 0; --e)
                midi.addEvent (randomMessage (random), (int) (random() % (unsigned) size));
            buffer.setSize (2, size, false, false, true);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            // Later faults don't replace the first, whose sample index counts from the start of
            // its own block.
            if (firstFault.isEmpty())
                firstFault = firstBadSample (buffer);
        }
        EXPECT_EQ (firstFault, "");

        // Pedals up, wheels centred and every note released on every channel:
        // the sound dies away.
        midi.clear();
        for (int channel = 1; channel <= 16; ++channel)
        {
            // Controller 64 is the sustain pedal; lifted before the note-offs, it can't hold the
            // released notes.
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            midi.addEvent (juce::MidiMessage::pitchWheel (channel, 8192), 0);
            for (int note = 0; note < 128; ++note)
                midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0);
        }
        buffer.setSize (2, blockSize, false, false, true);
        float lastBlockPeak = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            // The releases go out with the first block only; the other 199 play without new
            // events.
            midi.clear();
            // Each block overwrites the peak, so only the last counts: 200 blocks of 512 samples
            // leave about 2.1 seconds at 48 kHz for tails to fade below -80 dBFS.
            lastBlockPeak = buffer.getMagnitude (0, blockSize);
        }
        EXPECT_LT (lastBlockPeak, 1.0e-4f);
    });
}
