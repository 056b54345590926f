// The display queues: whole blocks in push order, a ring that drops blocks
// when nobody reads it, and room again once blocks are read.
#include "processor/AudioBufferFifo.h"

#include <gtest/gtest.h>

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

    // After reading, new blocks queue again.
    AudioBufferFifo queue (1);
    queue.prepare (2);
    for (int i = 0; i < 200; ++i)
        queue.pushSample (1.0f);
    juce::AudioBuffer<float> block;
    for (int k = 0; k < 3; ++k)
        queue.pop (block);
    for (int i = 0; i < 2 * 3; ++i)
        queue.pushSample (2.0f);
    EXPECT_EQ (queue.getNumReady(), 29);
}
