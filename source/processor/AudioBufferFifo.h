#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>

// A lock-free queue of whole one-channel audio blocks, from the audio thread to
// the editor's displays. The processor owns four (two for the oscilloscope, two
// for the output level view): its render loop pushes each block of output into
// each, into a staging block; a completed block is copied into a ring of 30
// preallocated blocks when the first sample of the next block arrives. The
// editor's timers take the completed blocks out on the message thread. One
// producer, one consumer; the framework's lock-free index manager is the only
// shared state. A full ring drops the completed block: the producer never
// waits and never allocates.
//
// The ring is only made when a reader first asks for it (or when prepared
// directly): an instance whose editor is never opened carries no blocks, and
// the audio thread pushes nothing until the ring exists. Once made, the ring
// stays until the queue is destroyed, so the audio thread never sees it go.
class AudioBufferFifo
{
public:
    static constexpr int numSlots = 30;

    // The channel is the output channel the owner pushes from; the queue itself
    // does not use it.
    explicit AudioBufferFifo (int channelToUse);
    ~AudioBufferFifo();

    // Makes the ring (if not made yet) and sizes the staging block and every
    // slot to one channel of blockSize samples (the slots zeroed), restarting
    // the staging block. Not while the producer or the consumer runs (the host
    // prepares while no block is processed).
    void prepare (int blockSize);

    // As prepare, but leaves an unmade ring unmade: the size is kept for when
    // a reader first asks. What the owner calls when the host prepares.
    void prepareIfOpen (int blockSize);

    // Message thread: makes the ring at the last prepared size if no reader
    // asked before, and publishes it to the audio thread. Allocates once;
    // every reader call below does this first.
    void open();
    bool isOpen() const noexcept { return ring.load (std::memory_order_acquire) != nullptr; }

    // Audio thread: the next output samples, as many pushSample calls would
    // give them. A block begun while the ring is full (nobody reads it) is
    // not filled at all and is dropped when complete, even if the reader has
    // made room meanwhile: it would hold samples from an older block. The
    // blocks after it queue again. Nothing is kept before the ring is made.
    void pushBlock (const float* samples, int numSamples) noexcept;
    void pushSample (float sample) noexcept { pushBlock (&sample, 1); }

    // ---- Reader side (message thread) ---------------------------------------
    int getNumReady() { return openRing().fifo.getNumReady(); }

    // Copies the oldest waiting block into destination (resized to one channel of
    // the block size) and releases its slot; false when none is waiting.
    bool pop (juce::AudioBuffer<float>& destination);

    // For readers that follow the index manager's protocol themselves: read the
    // slots it reports ready, then call finishedRead.
    juce::AbstractFifo& getIndexManager() { return openRing().fifo; }
    const juce::AudioBuffer<float>& getSlot (int index) { return openRing().slots[(size_t) index]; }

    const int channel;

private:
    struct Ring
    {
        int samplesWritten = 0;
        bool stagingDropped = false;   // the block being staged began while the ring was full
        std::array<juce::AudioBuffer<float>, numSlots> slots;
        juce::AbstractFifo fifo { numSlots };
        juce::AudioBuffer<float> staging;

        void prepare (int blockSize);
    };

    Ring& openRing();

    // Serialises making the ring against preparing; the audio thread never takes it.
    std::mutex openLock;
    int preparedBlockSize = 0;
    std::unique_ptr<Ring> ownedRing;
    std::atomic<Ring*> ring { nullptr };

    JUCE_DECLARE_NON_COPYABLE (AudioBufferFifo)
};
