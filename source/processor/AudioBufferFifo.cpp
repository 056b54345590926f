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
}

void AudioBufferFifo::pushSample (float sample) noexcept
{
    const int length = staging.getNumSamples();
    if (length == 0)
        return;

    if (samplesWritten >= length)
    {
        if (fifo.getFreeSpace() > 0)
        {
            const auto scope = fifo.write (1);
            const int index = scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2;
            slots[(size_t) index].copyFrom (0, 0, staging, 0, 0, length);
        }
        samplesWritten = 0;
    }

    staging.setSample (0, samplesWritten, sample);
    ++samplesWritten;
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
