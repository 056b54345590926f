#include "processor/ParameterChangeTail.h"

#include "processor/MessageThreadRequests.h"
#include "processor/QuorvaneAudioProcessor.h"

ParameterChangeTail::ParameterChangeTail (QuorvaneAudioProcessor& processorToUse, MessageThreadRequests& requestsToUse)
    : processor (processorToUse), requests (requestsToUse)
{
    // A notice that waited for the message thread is dropped when the preset
    // it was about has been loaded meanwhile (which clears the flag). The
    // hooks are looked at when the notice runs: the editor may have gone.
    auto& p = processor;
    presetModifiedNotice = requests.addAction ([&p]
    {
        if (p.presetData.presetChanged)
            p.callEditorHook (&QuorvaneAudioProcessor::onPresetModified, 1);
    });
    varPresetModifiedNotice = requests.addAction ([&p]
    {
        if (p.presetData.varPresetChanged)
            p.callEditorHook (&QuorvaneAudioProcessor::onVarPresetModified, 1);
    });
    scopeRateNotice = requests.addAction ([&p]
    {
        p.callEditorHook (&QuorvaneAudioProcessor::onScopeRateChanged, p.scopeRateDivisor.load());
    });
}

void ParameterChangeTail::parameterChanged (const juce::String& parameterID, float value)
{
    auto& p = processor;
    const juce::ScopedLock console (p.consoleLock);
    p.presetData.presetChanged = true;
    {
        const std::scoped_lock notice (p.presetModifiedNoticeMutex);
        const auto now = p.noticeClock();
        if (now - p.lastPresetModifiedNotice >= std::chrono::milliseconds (p.presetModifiedNoticeIntervalMs))
        {
            requests.runOrPost (presetModifiedNotice);
            p.lastPresetModifiedNotice = now;
        }
    }
    p.lastChangedParameterId = parameterID;
    p.lastChangedParameterValue = value;
}

void ParameterChangeTail::voiceVarianceChanged()
{
    auto& p = processor;
    p.voiceVariance.refresh();
    p.applyVoiceVariance();
    p.updateVoiceEnvelopes();
    p.presetData.varPresetChanged = true;
    requests.runOrPost (varPresetModifiedNotice);
}

void ParameterChangeTail::scopeRateChanged()
{
    requests.runOrPost (scopeRateNotice);
}
