#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <mutex>

// The processor's copy of the 144 voice-variance offsets: for each of the eight
// voices the 18 offsets of the voice-variance state ("V" + n + name). The
// processor refreshes it whenever an offset changes (construction, the
// voice-variance listener, a restore or a preset load) and turns a voice's
// record into that voice's detune, cutoff, resonance and envelope offsets when
// it pushes its settings into the voices.
//
// Threads: refresh runs on whatever thread changed an offset (the host's
// automation may be the audio thread); records are read from any thread, the
// audio thread included (a voice's note-start settings refresh). Refreshes are
// kept apart by a mutex. The table is held twice: a refresh writes the copy
// readers are not sent to and then publishes it, so a reader never waits and
// a stalled refresh never tears what it reads; it reads the last published
// table. A reader reads again only when, during its read, a refresh was
// published and the next one began writing over the copy it was reading.
// Nothing allocates after bind.
class VoiceVarianceTable
{
public:
    static constexpr int numRecords = 8;
    static constexpr int numFields = 18;

    // Field names in record order: index 0 master detune, 1..7 oscillator 1..7
    // detune, 8 cutoff, 9 resonance, 10..13 amplitude envelope, 14..17 filter envelope.
    static constexpr std::array<const char*, numFields> fieldNames {
        "MASTERDETUNE", "OSC1DETUNE", "OSC2DETUNE", "OSC3DETUNE", "OSC4DETUNE", "OSC5DETUNE", "OSC6DETUNE",
        "OSC7DETUNE", "CUTOFF", "RESO", "ATTACK", "DECAY", "SUSTAIN", "RELEASE",
        "FILTERATTACK", "FILTERDECAY", "FILTERSUSTAIN", "FILTERRELEASE"
    };

    enum Field
    {
        masterDetune = 0,
        firstOscillatorDetune = 1,
        cutoff = 8,
        resonance = 9,
        firstAmpEnvelope = 10,
        firstFilterEnvelope = 14
    };

    using Record = std::array<float, numFields>;

    // The record of the voice at this index of the synthesizer's voice list:
    // voices 2..8 their own, the first (and any beyond the eighth) record 0.
    static int recordForVoiceIndex (int voiceIndex) noexcept
    {
        return voiceIndex >= 1 && voiceIndex < numRecords ? voiceIndex : 0;
    }

    // Finds the 144 offsets in the voice-variance state once (their raw values
    // live as long as the state); call before the first refresh.
    void bind (juce::AudioProcessorValueTreeState& voiceVarianceState);

    // Copies every offset's current value into the table.
    void refresh() noexcept
    {
        refresh ([] (int, int) noexcept {});
    }

    // The same, calling afterValue (record, field) once each value has been
    // copied, before the refresh is published: where tests hold a refresh
    // halfway.
    template <typename AfterValue>
    void refresh (AfterValue&& afterValue) noexcept
    {
        const std::scoped_lock guard (refreshMutex);
        const auto& published = publishedTable();
        auto& copy = beginWriting();
        for (size_t record = 0; record < (size_t) numRecords; ++record)
        {
            for (size_t field = 0; field < (size_t) numFields; ++field)
            {
                // An offset not bound keeps its value.
                const auto* source = sources[record][field];
                if (source == nullptr)
                    source = &published[record][field];
                copy[record][field].store (source->load (std::memory_order_relaxed), std::memory_order_relaxed);
                afterValue ((int) record, (int) field);
            }
        }
        publish();
    }

    Record getRecord (int record) const noexcept;

private:
    using Table = std::array<std::array<std::atomic<float>, numFields>, numRecords>;

    const Table& publishedTable() const noexcept;

    // Marks the copy that is not published as being written and returns it.
    Table& beginWriting() noexcept;
    void publish() noexcept;

    std::array<std::array<std::atomic<float>*, numFields>, numRecords> sources {};
    std::array<Table, 2> copies {};

    // Counts each refresh twice, at its start and at its publication: even
    // while none is under way. Refresh n (from 1) writes copy n % 2, so the
    // published copy is (stage / 2) % 2, and the copy a reader took at stage
    // s is overwritten from stage 2 (s / 2) + 3 on.
    std::atomic<unsigned> stage { 0 };
    std::mutex refreshMutex;
};
