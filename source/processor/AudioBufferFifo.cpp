/*
 * Carries fixed-length blocks from one pushing thread to one popping thread. Pushed samples gather
 * in the staging block; once it is full, the next sample's arrival copies it to a slot, and pop
 * copies it out again. The reader's first call makes the ring through openRing, sized by the last
 * prepare, and an atomic pointer then shows it to pushBlock.
 */
#include "processor/AudioBufferFifo.h"

AudioBufferFifo::AudioBufferFifo (int channelToUse)
    : channel (channelToUse)
{
}

AudioBufferFifo::~AudioBufferFifo() = default;

void AudioBufferFifo::Ring::prepare (int blockSize)
{
    const auto shape = [blockSize] (juce::AudioBuffer<float>& buffer)
    {
        if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != blockSize)
            buffer.setSize (1, blockSize, false, true, true);
    };

    // A staging block of the right shape keeps its samples: they are overwritten
    // before it is next queued.
    shape (staging);
    for (auto& slot : slots)
    {
        shape (slot);
        slot.clear();
    }
    samplesWritten = 0;
    stagingDropped = false;
}

void AudioBufferFifo::prepare (int blockSize)
{
    prepareIfOpen (blockSize);
    open();
}

void AudioBufferFifo::prepareIfOpen (int blockSize)
{
    const std::lock_guard<std::mutex> hold (openLock);
    preparedBlockSize = std::max (0, blockSize);
    if (ownedRing != nullptr)
        ownedRing->prepare (preparedBlockSize);
}

void AudioBufferFifo::open()
{
    openRing();
}

AudioBufferFifo::Ring& AudioBufferFifo::openRing()
{
    if (auto* made = ring.load (std::memory_order_acquire))
        return *made;

    const std::lock_guard<std::mutex> hold (openLock);
    // Tested again under the lock: another caller may have made the ring since the unlocked look
    // above.
    if (ownedRing == nullptr)
    {
        auto made = std::make_unique<Ring>();
        made->prepare (preparedBlockSize);
        ownedRing = std::move (made);
        // Stored last, with release order, so a pushBlock that sees the pointer also sees buffers
        // already sized.
        ring.store (ownedRing.get(), std::memory_order_release);
    }
    return *ownedRing;
}

void AudioBufferFifo::pushBlock (const float* samples, int numSamples) noexcept
{
    auto* r = ring.load (std::memory_order_acquire);
    if (r == nullptr)
        return;

    // With zero length the loop below would never end, as each pass would take 0 samples.
    const int length = r->staging.getNumSamples();
    if (length == 0)
        return;

    while (numSamples > 0)
    {
        // With length 4, a push of 6 stages 4, queues them on the second pass and leaves
        // samplesWritten at 2.
        if (r->samplesWritten >= length)
        {
            if (! r->stagingDropped && r->fifo.getFreeSpace() > 0)
            {
                const auto scope = r->fifo.write (1);
                const int index = scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2;
                r->slots[(size_t) index].copyFrom (0, 0, r->staging, 0, 0, length);
            }
            r->samplesWritten = 0;
        }

        if (r->samplesWritten == 0)
            r->stagingDropped = r->fifo.getFreeSpace() == 0;

        const int count = std::min (numSamples, length - r->samplesWritten);
        if (! r->stagingDropped)
            r->staging.copyFrom (0, r->samplesWritten, samples, count);
        // Advances for a dropped block too, so block boundaries stay every length samples.
        r->samplesWritten += count;
        samples += count;
        numSamples -= count;
    }
}

bool AudioBufferFifo::pop (juce::AudioBuffer<float>& destination)
{
    auto& r = openRing();
    if (r.fifo.getNumReady() == 0)
        return false;

    // The slot is released when scope is destroyed on return, after the copy, so the producer
    // cannot overwrite it midway.
    const auto scope = r.fifo.read (1);
    const auto& slot = r.slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    destination.makeCopyOf (slot);
    return true;
}
