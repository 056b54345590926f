#include "processor/AudioBufferFifo.h"

AudioBufferFifo::AudioBufferFifo (int channelToUse)
    : channel (channelToUse)
{
}

void AudioBufferFifo::prepare (int blockSize)
{
    blockSize = std::max (0, blockSize);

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

void AudioBufferFifo::pushBlock (const float* samples, int numSamples) noexcept
{
    const int length = staging.getNumSamples();
    if (length == 0)
        return;

    while (numSamples > 0)
    {
        if (samplesWritten >= length)
        {
            if (! stagingDropped && fifo.getFreeSpace() > 0)
            {
                const auto scope = fifo.write (1);
                const int index = scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2;
                slots[(size_t) index].copyFrom (0, 0, staging, 0, 0, length);
            }
            samplesWritten = 0;
        }

        if (samplesWritten == 0)
            stagingDropped = fifo.getFreeSpace() == 0;

        const int count = std::min (numSamples, length - samplesWritten);
        if (! stagingDropped)
            staging.copyFrom (0, samplesWritten, samples, count);
        samplesWritten += count;
        samples += count;
        numSamples -= count;
    }
}

bool AudioBufferFifo::pop (juce::AudioBuffer<float>& destination)
{
    if (fifo.getNumReady() == 0)
        return false;

    const auto scope = fifo.read (1);
    const auto& slot = slots[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
    destination.makeCopyOf (slot);
    return true;
}
