#include "processor/ParameterChangeTail.h"

#include "processor/MessageThreadRequests.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <bit>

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
    p.presetData.presetChanged = true;

    // Of two threads inside the interval at once, the one whose exchange
    // succeeds raises the notice; the other's falls inside the interval.
    const auto now = p.noticeClock();
    auto last = p.lastPresetModifiedNotice.load();
    if (now - last >= std::chrono::milliseconds (p.presetModifiedNoticeIntervalMs)
        && p.lastPresetModifiedNotice.compare_exchange_strong (last, now))
        requests.runOrPost (presetModifiedNotice);

    p.lastChange.store (indexOf (parameterID), value);
}

int ParameterChangeTail::indexOf (const juce::String& parameterID) const noexcept
{
    // The states' lookups are tree searches of their own tables: no allocation.
    for (auto* state : { &processor.parameters, &processor.voiceVarParameters })
        if (auto* parameter = state->getParameter (parameterID))
            return parameter->getParameterIndex();
    return -1;
}

//==============================================================================
void ParameterChangeRecord::store (int index, float value) noexcept
{
    const auto indexBits = (std::uint64_t) (std::uint32_t) (index < 0 || index > noIndex ? noIndex : index) << 32;
    const auto valueBits = (std::uint64_t) std::bit_cast<std::uint32_t> (value);

    auto old = word.load (std::memory_order_relaxed);
    for (;;)
    {
        const auto writes = ((old >> 48) + 1) & 0xffff;
        const auto next = (writes << 48) | (indexBits & 0x0000'ffff'0000'0000ull) | valueBits;
        if (word.compare_exchange_weak (old, next, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
}

ParameterChangeRecord::Entry ParameterChangeRecord::load() const noexcept
{
    const auto bits = word.load (std::memory_order_acquire);
    return { (int) ((bits >> 32) & 0xffff), std::bit_cast<float> ((std::uint32_t) bits), (std::uint32_t) (bits >> 48) };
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
