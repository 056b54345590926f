#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <cstdint>

class MessageThreadRequests;
class QuorvaneAudioProcessor;

// What every parameter listener of the processor ends with, and the editor
// notices they raise. The common tail marks the preset changed, raises the
// editor's onPresetModified (1) at most once per presetModifiedNoticeIntervalMs
// (a notice inside the interval is dropped, not deferred) and stores the
// console's last-changed record. The voice-variance listener marks the
// variation changed and raises onVarPresetModified (1) on every change; the
// quality listener raises onScopeRateChanged.
//
// The processor owns one. Listeners run on whichever thread changed the
// parameter, the audio thread included: nothing here allocates or locks (the
// record and the throttle are atomics), and an editor hook runs at once only
// on the message thread; from any other it is posted there
// (MessageThreadRequests), where it runs when its flag still says so.
class ParameterChangeTail
{
public:
    ParameterChangeTail (QuorvaneAudioProcessor& processor, MessageThreadRequests& requests);

    // The processor's onParameterChanged.
    void parameterChanged (const juce::String& parameterID, float value);

    // The body of the voice-variance listener: the table and the voices take
    // every offset again, and the variation is marked changed.
    void voiceVarianceChanged();

    // onScopeRateChanged (scopeRateDivisor).
    void scopeRateChanged();

private:
    QuorvaneAudioProcessor& processor;
    MessageThreadRequests& requests;

    // The processor's index of a parameter of either state, or -1.
    int indexOf (const juce::String& parameterID) const noexcept;
    std::uint32_t presetModifiedNotice = 0, varPresetModifiedNotice = 0, scopeRateNotice = 0;
};

// The console's record of the last parameter change: the processor's index of
// the parameter and its value, with a count of the writes, all in one 64-bit
// word so that any thread can write it and the editor's clock read it without
// a lock and without ever seeing one write's index with another's value.
class ParameterChangeRecord
{
public:
    // The record written when the preset was saved (it reads "SAVED").
    static constexpr int savedIndex = 0xfffe;
    static constexpr int noIndex = 0xffff;

    struct Entry
    {
        int index = noIndex;         // a parameter index, savedIndex or noIndex (nothing yet)
        float value = 0.0f;
        std::uint32_t writes = 0;    // grows by one per store, wrapping at 16 bits
    };

    // Any thread, never blocks for long: a racing writer makes it try again.
    void store (int index, float value) noexcept;
    Entry load() const noexcept;

private:
    std::atomic<std::uint64_t> word { (std::uint64_t) noIndex << 32 };
};
