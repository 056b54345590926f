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
// kept apart by a mutex; readers never wait on it: a refresh is published under
// a sequence count and a reader that overlaps one reads again, so it always
// gets a whole record, old or new. Nothing allocates after bind.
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
    void refresh() noexcept;

    Record getRecord (int record) const noexcept;

private:
    std::array<std::array<std::atomic<float>*, numFields>, numRecords> sources {};
    std::array<std::array<std::atomic<float>, numFields>, numRecords> records {};
    std::atomic<unsigned> sequence { 0 };
    std::mutex refreshMutex;
};
