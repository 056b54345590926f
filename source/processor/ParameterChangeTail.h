#pragma once

#include <juce_core/juce_core.h>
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
// parameter, the audio thread included: nothing here allocates, and an editor
// hook runs at once only on the message thread; from any other it is posted
// there (MessageThreadRequests), where it runs when its flag still says so.
// Lock order: the processor's consoleLock, then presetModifiedNoticeMutex.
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
    std::uint32_t presetModifiedNotice = 0, varPresetModifiedNotice = 0, scopeRateNotice = 0;
};
