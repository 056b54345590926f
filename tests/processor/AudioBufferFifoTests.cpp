// The display queues: whole blocks in push order, a ring that drops blocks
// when nobody reads it, and room again once blocks are read.
#include "processor/AudioBufferFifo.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
struct QueueCase
{
    int blockSize;
    int pushes;
    int readyAfter;
};
} // namespace

TEST (AudioBufferFifo, DisplayQueuesHoldWholeBlocksInOrderAndDropWhenFull)
{
    const QueueCase cases[] = {
        { 512, 512, 0 },          // the block is queued by the first sample of the next
        { 512, 513, 1 },
        { 4, 4 * 40 + 1, 29 },    // one slot stays free: 29 waiting, the rest dropped
        { 0, 100, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pushes);
        AudioBufferFifo queue (0);
        queue.prepare (c.blockSize);
        for (int i = 0; i < c.pushes; ++i)
            queue.pushSample ((float) i);
        EXPECT_EQ (queue.getNumReady(), c.readyAfter);

        juce::AudioBuffer<float> block;
        for (int b = 0; b < c.readyAfter; ++b)
        {
            ASSERT_TRUE (queue.pop (block));
            ASSERT_EQ (block.getNumSamples(), c.blockSize);
            for (int i = 0; i < c.blockSize; ++i)
                ASSERT_EQ (block.getSample (0, i), (float) (b * c.blockSize + i));
        }
        EXPECT_FALSE (queue.pop (block));
    }

    // After reading, the block begun while the ring was full (never filled)
    // is dropped, and the blocks after it queue again, whole.
    AudioBufferFifo queue (1);
    queue.prepare (2);
    for (int i = 0; i < 200; ++i)
        queue.pushSample (1.0f);
    juce::AudioBuffer<float> block;
    for (int k = 0; k < 3; ++k)
        queue.pop (block);
    for (int i = 0; i < 2 * 3 + 1; ++i)
        queue.pushSample (2.0f + (float) i);
    EXPECT_EQ (queue.getNumReady(), 29);
    for (int k = 0; k < 26; ++k)
        queue.pop (block);
    for (float first : { 2.0f, 4.0f, 6.0f })
    {
        ASSERT_TRUE (queue.pop (block));
        EXPECT_EQ (block.getSample (0, 0), first);
        EXPECT_EQ (block.getSample (0, 1), first + 1.0f);
    }
}

// A block of samples queues exactly as the same samples pushed one by one,
// whatever the lengths of the pieces.
TEST (AudioBufferFifo, BlocksQueueAsSamplesPushedOneByOne)
{
    for (int piece : { 1, 3, 7, 64, 100, 1000 })
    {
        SCOPED_TRACE (piece);
        AudioBufferFifo bySample (0), byBlock (0);
        bySample.prepare (64);
        byBlock.prepare (64);
        std::vector<float> samples (1000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float) i;
        for (float sample : samples)
            bySample.pushSample (sample);
        for (size_t start = 0; start < samples.size(); start += (size_t) piece)
            byBlock.pushBlock (samples.data() + start, (int) std::min ((size_t) piece, samples.size() - start));

        ASSERT_EQ (byBlock.getNumReady(), bySample.getNumReady());
        juce::AudioBuffer<float> a, b;
        while (bySample.pop (a))
        {
            ASSERT_TRUE (byBlock.pop (b));
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (0, i), b.getSample (0, i));
        }
    }
}
