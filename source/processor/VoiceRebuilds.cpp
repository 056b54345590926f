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
    buildRequest = processor.messageThreadRequests.addAction ([this] { buildRequested(); });
}

void VoiceRebuilds::request (bool restart) noexcept
{
    if (restart)
        restartWanted.store (true);
    lastRequest.fetch_add (1);
    processor.messageThreadRequests.post (buildRequest);
}

void VoiceRebuilds::served (std::uint64_t request, bool voicesMade) noexcept
{
    // New voices restart every note, whatever asked for them.
    if (voicesMade)
        restartWanted.store (false);
    auto previous = servedRequest.load();
    while (previous < request && ! servedRequest.compare_exchange_weak (previous, request)) {}
}

void VoiceRebuilds::rebuild (double sampleRate, int samplesPerBlock, bool fromPrepareToPlay)
{
    auto& p = processor;
    const std::scoped_lock lock (p.matrixMutex);

    // Whatever was asked for so far is what this makes. Voices built aside
    // were built for another moment (or rate): the rows are made on these.
    served (lastRequest.load(), true);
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

bool VoiceRebuilds::isDueAtBlockStart (bool offline) const noexcept
{
    return processor.synth.hasArmedVoices() || (offline && servedRequest.load() != lastRequest.load());
}

void VoiceRebuilds::atBlockStart (double sampleRate, int samplesPerBlock, bool offline)
{
    auto& p = processor;

    // The voices are armed under this lock, and read once it is done. The
    // audio thread never waits for it (a load goes on working under it after
    // it armed them): a block that finds it taken plays on the voices it has,
    // and the next one tries again.
    const std::unique_lock lock (p.matrixMutex, std::try_to_lock);
    if (! lock.owns_lock())
        return;

    if (p.synth.takeArmedVoices())
    {
        settleNewVoices();
        p.messageThreadRequests.post (freeRetiredRequest);
    }

    if (offline && servedRequest.load() != lastRequest.load())
        rebuild (sampleRate, samplesPerBlock, false);
}

void VoiceRebuilds::buildRequested()
{
    auto& p = processor;
    const auto request = lastRequest.load();
    if (! p.prepared || request == servedRequest.load())
        return;

    // The count asked for is already coming, and no restart: nothing to build.
    const bool restart = restartWanted.exchange (false);
    if (! restart && p.synth.getIncomingNumVoices() == p.numVoices)
    {
        served (request, false);
        return;
    }

    const auto built = p.synth.buildVoicesAside (p.numVoices, p.getPreparedSampleRate(), wholePart (p.blockSize),
                                                 std::max (2, p.getTotalNumOutputChannels()));
    p.matrixEditor.prepareRowsKeepingIds();

    bool armed = false;
    {
        // Only constant-time work under the lock the render loop takes.
        const std::scoped_lock lock (p.matrixMutex);
        if (servedRequest.load() < request && p.synth.armVoicesAside (p.numVoices))
        {
            armed = p.matrixEditor.installRowsKeepingIds();
            if (armed)
                served (lastRequest.load(), true);   // the exchange takes the count and mode of this moment
            else
                p.synth.disarmVoicesAside();
        }
    }

    if (armed)
    {
        p.matrixEditor.notifyRowsChanged();
        return;
    }

    // Made meanwhile (a preparation, an offline block), or the count or the
    // rows moved on while these were built: these go, and what is still
    // asked for is built again at the next turn.
    p.synth.discardVoicesAside (built);
    if (servedRequest.load() < lastRequest.load())
    {
        if (restart)
            restartWanted.store (true);
        p.messageThreadRequests.post (buildRequest);
    }
}

bool VoiceRebuilds::buildForLoad (const juce::ValueTree& loadedParameters, bool onlyForAnotherCount)
{
    auto& p = processor;
    if (! p.prepared)
        return false;

    const int count = voicesAfterLoad (loadedParameters);
    if (onlyForAnotherCount && count == p.synth.getIncomingNumVoices())
        return false;

    p.synth.buildVoicesAside (count, p.getPreparedSampleRate(), wholePart (p.blockSize),
                              std::max (2, p.getTotalNumOutputChannels()));
    return true;
}

void VoiceRebuilds::armAfterLoad()
{
    auto& p = processor;
    if (p.synth.armVoicesAside (p.numVoices))
    {
        served (lastRequest.load(), true);
        return;
    }

    // None built, or built for another count: new voices are asked for, as
    // after a change of the count.
    p.synth.discardVoicesAside();
    request (false);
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
