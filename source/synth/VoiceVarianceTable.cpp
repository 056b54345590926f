#include "synth/VoiceVarianceTable.h"

void VoiceVarianceTable::bind (juce::AudioProcessorValueTreeState& voiceVarianceState)
{
    for (int record = 0; record < numRecords; ++record)
        for (int field = 0; field < numFields; ++field)
            sources[(size_t) record][(size_t) field]
                = voiceVarianceState.getRawParameterValue ("V" + juce::String (record + 1) + fieldNames[(size_t) field]);
}

const VoiceVarianceTable::Table& VoiceVarianceTable::publishedTable() const noexcept
{
    return copies[(stage.load (std::memory_order_relaxed) / 2) % 2];
}

VoiceVarianceTable::Table& VoiceVarianceTable::beginWriting() noexcept
{
    const auto published = stage.load (std::memory_order_relaxed);

    // The odd stage goes out before the first value is written over: a reader
    // still in this copy from two refreshes ago sees it and reads again.
    stage.store (published + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    return copies[(published / 2 + 1) % 2];
}

void VoiceVarianceTable::publish() noexcept
{
    stage.store (stage.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

VoiceVarianceTable::Record VoiceVarianceTable::getRecord (int record) const noexcept
{
    const auto index = (size_t) juce::jlimit (0, numRecords - 1, record);
    Record result {};

    // Never spins behind a refresh, stalled or not: only a refresh that was
    // published, and a next one begun, while this read ran sends it round again.
    for (;;)
    {
        const auto taken = stage.load (std::memory_order_acquire);
        const auto& stored = copies[(taken / 2) % 2][index];
        for (size_t field = 0; field < (size_t) numFields; ++field)
            result[field] = stored[field].load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        if (stage.load (std::memory_order_relaxed) - (taken & ~1u) < 3u)
            return result;
    }
}
