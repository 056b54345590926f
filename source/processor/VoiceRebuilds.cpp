#include "processor/VoiceRebuilds.h"

#include "processor/QuorvaneAudioProcessor.h"
#include "processor/SettingConversions.h"

#include <algorithm>
#include <cmath>
#include <mutex>

VoiceRebuilds::VoiceRebuilds (QuorvaneAudioProcessor& processorToUse)
    : processor (processorToUse)
{
}

void VoiceRebuilds::install()
{
    freeRetiredRequest = processor.messageThreadRequests.addAction ([this] { processor.synth.freeRetiredVoices(); });
}

void VoiceRebuilds::rebuild (double sampleRate, int samplesPerBlock, bool fromPrepareToPlay)
{
    auto& p = processor;
    const std::scoped_lock lock (p.matrixMutex);

    // Voices a load built aside were prepared at the rate that was.
    if (fromPrepareToPlay)
        p.synth.discardVoicesAside();

    // During playback the old voices fade out under the new ones.
    p.synth.requestVoiceRebuild (p.numVoices);
    p.synth.rebuildVoices (sampleRate, samplesPerBlock, std::max (2, p.getTotalNumOutputChannels()), ! fromPrepareToPlay);
    settleNewVoices();

    // Every matrix row is made again on the new voices.
    p.tryLoadMatrixXmlAndAddConnections();

    // During playback the reverb's tail goes on: a clear would silence a whole block.
    if (fromPrepareToPlay)
        p.effectChain.requestReverbClear();
}

void VoiceRebuilds::atBlockStart (double sampleRate, int samplesPerBlock)
{
    auto& p = processor;

    // A load arms its voices, and withdraws the rebuild they stand for, under
    // this lock: both are read once it is done. The audio thread never waits
    // for it (a load goes on working under it after it armed them): a block
    // that finds it taken plays on the voices it has, and the next one tries
    // again.
    const std::unique_lock lock (p.matrixMutex, std::try_to_lock);
    if (! lock.owns_lock())
        return;

    if (p.synth.takeArmedVoices())
    {
        settleNewVoices();
        p.messageThreadRequests.post (freeRetiredRequest);
    }

    if (p.synth.isVoiceRebuildPending())
        rebuild (sampleRate, samplesPerBlock, false);
}

void VoiceRebuilds::buildForLoad (const juce::ValueTree& loadedParameters, double sampleRate, int samplesPerBlock)
{
    auto& p = processor;
    if (! p.prepared)
        return;

    p.synth.buildVoicesAside (voicesAfterLoad (loadedParameters), sampleRate, samplesPerBlock,
                              std::max (2, p.getTotalNumOutputChannels()));
}

void VoiceRebuilds::armAfterLoad()
{
    auto& p = processor;
    if (p.synth.armVoicesAside (p.numVoices))
        return;

    // None built, or built for another count: the next block rebuilds, as
    // after a change of the count.
    p.synth.discardVoicesAside();
    p.requestVoiceRebuild();
}

void VoiceRebuilds::settleNewVoices()
{
    auto& p = processor;
    p.synth.unisonMode = p.unisonVoiceMode.load();

    bool everyVoicePrepared = true;
    p.synth.forEachVoice ([&] (SynthVoice& voice)
    {
        for (auto& channel : voice.channels)
            channel.oscillator.pitchBendRange.store (p.pitchBendRange, std::memory_order_relaxed);
        voice.settingsRefreshCallback = [&p]
        {
            p.updateVoicePitches();
            p.updateVoiceEnvelopes();
        };
        everyVoicePrepared = everyVoicePrepared && voice.isPrepared;
    });
    p.allVoicesPrepared = everyVoicePrepared;

    // New voices start from the constructor's state: every setting goes in
    // (the quality rates too, once the quality was set).
    p.pushAllSettingsIntoVoices();
    p.updateVoiceControlRates();
    p.initialising = false;
}

int VoiceRebuilds::voicesAfterLoad (const juce::ValueTree& loadedParameters) const
{
    const int present = processor.numVoices;
    auto* parameter = processor.parameters.getParameter ("NUMVOICES");
    const auto entry = loadedParameters.getChildWithProperty ("id", "NUMVOICES");
    if (parameter == nullptr || ! entry.hasProperty ("value"))
        return present;

    const auto stored = (float) (double) entry.getProperty ("value");
    if (! std::isfinite (stored))
        return present;

    // The number as the parameter takes it: within its range, on its steps.
    const float plain = parameter->convertFrom0to1 (parameter->convertTo0to1 (stored));
    return juce::jlimit (0, TavrinSynthesizer::maxVoices, wholePart (plain));
}
