#include "processor/VoiceRebuilds.h"

#include "processor/MatrixPassRunner.h"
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
    freeRetiredRequest = processor.messageThreadRequests.addAction ([this] { freeRetired(); });
    buildRequest = processor.messageThreadRequests.addAction ([this] { buildRequested(); });
}

void VoiceRebuilds::request (bool restart) noexcept
{
    if (restart)
        restartsAsked.fetch_add (1);
    requestsMade.fetch_add (1);
    processor.messageThreadRequests.postAndWake (buildRequest);
}

bool VoiceRebuilds::incomingFits() const
{
    auto& p = processor;
    if (p.synth.getIncomingNumVoices() != p.numVoices || p.synth.getIncomingSampleRate() != p.getPreparedSampleRate())
        return false;

    // A set not taken in yet answers every restart asked for before it is:
    // it is new voices, and takes the voice mode of that moment.
    return p.synth.hasVoicesAside() || restartsAnswered.load() == restartsAsked.load();
}

bool VoiceRebuilds::armIfFits()
{
    auto& p = processor;
    if (! incomingFits())
        return false;
    // Only a load leaves a set aside unarmed: its own sound comes in with it.
    if (p.synth.hasVoicesAside() && ! p.synth.hasArmedVoices())
        p.synth.armVoicesAside (p.numVoices, false);
    return true;
}

std::unique_ptr<TavrinSynthesizer::VoiceSet> VoiceRebuilds::buildSet (int numVoices)
{
    auto& p = processor;
    return p.synth.buildVoiceSet (numVoices, p.getPreparedSampleRate(), wholePart (p.blockSize),
                                  std::max (2, p.getTotalNumOutputChannels()));
}

void VoiceRebuilds::rebuild (double sampleRate, int samplesPerBlock, bool fromPrepareToPlay)
{
    auto& p = processor;
    const std::scoped_lock lock (p.matrixMutex);

    // Voices built aside were built for another moment (or rate): the rows
    // are made on these. Both sets go while the lock is held.
    const auto aside = p.synth.takeVoicesAside();
    const auto retired = p.synth.takeRetiredVoices();
    restartsAnswered = restartsAsked.load();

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
    return processor.synth.hasArmedVoices() || (offline && requestsMade.load() != requestsSeenOffline);
}

void VoiceRebuilds::atBlockStart (bool offline)
{
    auto& p = processor;

    // The voices are armed under this lock, and read once it is done. In
    // real time the audio thread never waits for it (a load goes on working
    // under it after it armed them): a block that finds it taken plays on the
    // voices it has, and the next one tries again.
    const auto lock = MatrixPassRunner::lockOnAudioThread (p.matrixMutex, offline);
    if (! lock.owns_lock())
        return;

    if (! offline)
    {
        takeArmed();
        return;
    }

    requestsSeenOffline = requestsMade.load();
    if (! armIfFits())
        armBuilt (buildSet (p.numVoices));

    // A bounce frees what an exchange replaced at once: its thread may be the
    // message thread itself, which then runs nothing else meanwhile.
    const auto retired = p.synth.takeRetiredVoices();
    takeArmed();
}

bool VoiceRebuilds::takeArmed()
{
    // Read first: a restart asked for after the exchange is not answered by it.
    auto& p = processor;
    const auto asked = restartsAsked.load();
    if (! p.synth.takeArmedVoices())
        return false;

    restartsAnswered = asked;
    settleNewVoices();
    p.messageThreadRequests.postAndWake (freeRetiredRequest);
    return true;
}

void VoiceRebuilds::armBuilt (std::unique_ptr<TavrinSynthesizer::VoiceSet> set)
{
    auto& p = processor;
    const auto replaced = p.synth.putVoicesAside (std::move (set));
    p.synth.armVoicesAside (p.numVoices, true);
    if (! p.matrixEditor.installRowsKeepingIds())
        p.matrixEditor.rebuildRowsKeepingIds();
}

void VoiceRebuilds::buildRequested()
{
    auto& p = processor;
    if (! p.prepared)
        return;

    // Most requests find the voices they ask for coming or playing already
    // (a load brought them): told without the lock the render loop tries. A
    // change that makes them unfit after this asks again.
    if ((! p.synth.hasVoicesAside() || p.synth.hasArmedVoices()) && incomingFits())
        return;

    // A few tries: a change that lands while a set is built makes it unfit,
    // and it is built again for what is asked for then.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        int count = 0;
        {
            const std::scoped_lock lock (p.matrixMutex);
            if (armIfFits())
                return;
            count = p.numVoices;
        }

        // Built outside the lock, which the render loop tries; dropped outside
        // it too when unfit (no live row names its values).
        auto set = buildSet (count);
        p.matrixEditor.prepareRowsKeepingIds (set.get());
        {
            const std::scoped_lock lock (p.matrixMutex);
            if (armIfFits())
                return;
            if (set->size() != p.numVoices || set->sampleRate != p.getPreparedSampleRate())
                continue;
            armBuilt (std::move (set));
        }
        p.matrixEditor.notifyRowsChanged();
        return;
    }

    p.messageThreadRequests.post (buildRequest);
}

void VoiceRebuilds::freeRetired()
{
    // No matrix pass reaches these voices: the rows were made on the set that
    // replaced them before it came in (a note carried on took that set's
    // values along), so the render loop's lock is left alone.
    const auto retired = processor.synth.takeRetiredVoices();
}

bool VoiceRebuilds::buildForLoad (const juce::ValueTree& loadedParameters, bool onlyForAnotherCount)
{
    auto& p = processor;
    std::unique_ptr<TavrinSynthesizer::VoiceSet> set;
    if (p.prepared)
    {
        const int count = voicesAfterLoad (loadedParameters);
        if (! (onlyForAnotherCount && count == p.synth.getIncomingNumVoices()))
            set = buildSet (count);
    }

    const bool built = set != nullptr;
    keepForThisLoad (std::move (set));
    return built;
}

std::unique_ptr<TavrinSynthesizer::VoiceSet> VoiceRebuilds::keepForThisLoad (std::unique_ptr<TavrinSynthesizer::VoiceSet> set)
{
    // What this thread kept before is freed on leaving, outside the lock.
    std::unique_ptr<TavrinSynthesizer::VoiceSet> kept;
    const std::scoped_lock guard (loadsLock);
    const auto self = std::this_thread::get_id();
    const auto own = std::find_if (loads.begin(), loads.end(), [self] (const LoadedVoices& l) { return l.thread == self; });
    if (own != loads.end())
    {
        kept = std::move (own->set);
        loads.erase (own);
    }
    if (set != nullptr)
        loads.push_back ({ self, std::move (set) });
    return kept;
}

const TavrinSynthesizer::VoiceSet* VoiceRebuilds::voicesForLoad() const
{
    const std::scoped_lock guard (loadsLock);
    for (const auto& load : loads)
        if (load.thread == std::this_thread::get_id())
            return load.set.get();
    return nullptr;
}

void VoiceRebuilds::putLoadedVoicesAside()
{
    if (auto built = keepForThisLoad (nullptr))
    {
        const auto replaced = processor.synth.putVoicesAside (std::move (built));
    }
}

void VoiceRebuilds::armAfterLoad()
{
    auto& p = processor;
    putLoadedVoicesAside();
    if (! p.synth.armVoicesAside (p.numVoices, false))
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
