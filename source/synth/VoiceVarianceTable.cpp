#include "synth/VoiceVarianceTable.h"

void VoiceVarianceTable::bind (juce::AudioProcessorValueTreeState& voiceVarianceState)
{
    for (int record = 0; record < numRecords; ++record)
        for (int field = 0; field < numFields; ++field)
            sources[(size_t) record][(size_t) field]
                = voiceVarianceState.getRawParameterValue ("V" + juce::String (record + 1) + fieldNames[(size_t) field]);
}

void VoiceVarianceTable::refresh() noexcept
{
    const std::scoped_lock guard (refreshMutex);

    // An odd count tells readers a refresh is under way.
    sequence.fetch_add (1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (size_t record = 0; record < (size_t) numRecords; ++record)
        for (size_t field = 0; field < (size_t) numFields; ++field)
            if (auto* source = sources[record][field])
                records[record][field].store (source->load (std::memory_order_relaxed), std::memory_order_relaxed);

    sequence.fetch_add (1, std::memory_order_release);
}

VoiceVarianceTable::Record VoiceVarianceTable::getRecord (int record) const noexcept
{
    const auto& stored = records[(size_t) juce::jlimit (0, numRecords - 1, record)];
    Record result {};

    // A refresh takes microseconds; the bound only guarantees that a reader
    // never spins for ever behind a stalled writer.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        for (size_t field = 0; field < (size_t) numFields; ++field)
            result[field] = stored[field].load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        if ((before & 1u) == 0 && sequence.load (std::memory_order_relaxed) == before)
            break;
    }
    return result;
}
