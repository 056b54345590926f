#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

// A lock-free queue of whole one-channel audio blocks, from the audio thread to
// the editor's displays. The processor owns four (two for the oscilloscope, two
// for the output level view): its render loop pushes each block of output into
// each, into a staging block; a completed block is copied into a ring of 30
// preallocated blocks when the first sample of the next block arrives. The editor's timers take the completed blocks out on the message
// thread. One producer, one consumer; the framework's lock-free index manager
// is the only shared state. A full ring drops the completed block: the producer
// never waits and never allocates.
class AudioBufferFifo
{
public:
    static constexpr int numSlots = 30;

    // The channel is the output channel the owner pushes from; the queue itself
    // does not use it.
    explicit AudioBufferFifo (int channelToUse);

    // Sizes the staging block and every slot to one channel of blockSize samples
    // (the slots zeroed) and restarts the staging block. Not while the producer
    // or the consumer runs (the host prepares while no block is processed).
    void prepare (int blockSize);

    // Audio thread: the next output samples, as many pushSample calls would
    // give them. A block begun while the ring is full (nobody reads it) is
    // not filled at all and is dropped when complete, even if the reader has
    // made room meanwhile: it would hold samples from an older block. The
    // blocks after it queue again.
    void pushBlock (const float* samples, int numSamples) noexcept;
    void pushSample (float sample) noexcept { pushBlock (&sample, 1); }

    // ---- Reader side (message thread) ---------------------------------------
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    // Copies the oldest waiting block into destination (resized to one channel of
    // the block size) and releases its slot; false when none is waiting.
    bool pop (juce::AudioBuffer<float>& destination);

    // For readers that follow the index manager's protocol themselves: read the
    // slots it reports ready, then call finishedRead.
    juce::AbstractFifo& getIndexManager() noexcept { return fifo; }
    const juce::AudioBuffer<float>& getSlot (int index) const noexcept { return slots[(size_t) index]; }

    const int channel;

private:
    int samplesWritten = 0;
    bool stagingDropped = false;   // the block being staged began while the ring was full
    std::array<juce::AudioBuffer<float>, numSlots> slots;
    juce::AbstractFifo fifo { numSlots };
    juce::AudioBuffer<float> staging;

    JUCE_DECLARE_NON_COPYABLE (AudioBufferFifo)
};
