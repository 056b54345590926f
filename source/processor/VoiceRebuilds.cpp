#include "processor/VoiceRebuilds.h"

#include "processor/QuorvaneAudioProcessor.h"
#include "processor/SettingConversions.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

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

bool VoiceRebuilds::armIfFits (const MatrixLock& lock)
{
    auto& p = processor;
    lock.check (p.matrixMutex);
    if (! incomingFits())
        return false;
    // A load leaves a set aside unarmed, and so does a change whose count
    // moved on while its set was built: either comes in once it fits.
    if (p.synth.hasVoicesAside() && ! p.synth.hasArmedVoices())
        p.synth.armVoicesAside (p.synth.holdVoicesAside(), p.numVoices);
    return true;
}

std::unique_ptr<TavrinSynthesizer::VoiceSet> VoiceRebuilds::buildSet (int numVoices)
{
    auto& p = processor;
    return p.synth.buildVoiceSet (numVoices, p.getPreparedSampleRate(), wholePart (p.blockSize),
                                  std::max (2, p.getTotalNumOutputChannels()));
}

void VoiceRebuilds::rebuild (double sampleRate, int samplesPerBlock)
{
    auto& p = processor;
    const MatrixLock lock (p.matrixMutex);

    // Voices built aside were built for another moment (or rate): the rows
    // are made on these. Both sets, and the rows of the voices going, are
    // freed once the passes run the rows made on the new voices.
    std::unique_ptr<TavrinSynthesizer::VoiceSet> aside, retired;
    RowHandOver::Kept handedOver;
    {
        const RowHandOver::Change change (p.rowHandOver, lock);
        {
            const auto asideLock = p.synth.holdVoicesAside();
            aside = p.synth.takeVoicesAside (asideLock);
            retired = p.synth.takeRetiredVoices (asideLock);
        }
        p.rowHandOver.end (change.gate());
        handedOver = p.rowHandOver.release (lock);
        restartsAnswered = restartsAsked.load();

        p.synth.rebuildVoices (p.numVoices, sampleRate, samplesPerBlock, std::max (2, p.getTotalNumOutputChannels()));
        settleNewVoices();

        // Every matrix row is made again on the new voices.
        p.tryLoadMatrixXmlAndAddConnections();
    }

    p.effectChain.requestReverbClear();
}

bool VoiceRebuilds::isDueAtBlockStart (bool offline) const noexcept
{
    return processor.synth.hasArmedVoices() || (offline && requestsMade.load() != requestsSeenOffline);
}

void VoiceRebuilds::atBlockStart (bool offline)
{
    auto& p = processor;
    if (! offline)
    {
        // In real time the audio thread never waits: a block that finds the
        // gate of the rows or the aside lock taken (a change of the rows, a
        // set being armed beside it) plays on the voices it has, and the
        // next one tries again. Whoever else works with the matrix (a state
        // call, the editor) holds neither.
        const auto gate = p.rowHandOver.gateOnAudioThread (false);
        if (gate.isHeld())
            takeArmed (gate, false);
        return;
    }

    bool rowsChanged = false;
    {
        // What the message thread does, done here: the same voices, and the
        // same rows on them.
        const MatrixLock lock (p.matrixMutex);
        requestsSeenOffline = requestsMade.load();
        if (! armIfFits (lock))
        {
            armWithRows (lock, buildSet (p.numVoices));
            rowsChanged = true;
        }

        // A bounce frees what an exchange replaced at once: its thread may be
        // the message thread itself, which then runs nothing else meanwhile.
        std::unique_ptr<TavrinSynthesizer::VoiceSet> retired;
        {
            const auto aside = p.synth.holdVoicesAside();
            retired = p.synth.takeRetiredVoices (aside);
        }
        {
            const auto gate = p.rowHandOver.gateOnAudioThread (true);
            takeArmed (gate, true);
        }
        const auto handedOver = p.rowHandOver.release (lock);
    }
    if (rowsChanged)
        p.matrixEditor.notifyRowsChanged();
}

bool VoiceRebuilds::takeArmed (const RowHandOver::Gate& gate, bool waitForLocks)
{
    // Read first: a restart asked for after the exchange is not answered by it.
    auto& p = processor;
    const auto asked = restartsAsked.load();
    const auto aside = p.synth.voicesAsideOnAudioThread (waitForLocks);
    if (! aside.isHeld())
        return false;
    const auto exchange = p.synth.takeArmedVoices (aside, waitForLocks);
    if (! exchange.happened)
        return false;

    // Before any pass or setting reaches the carried notes' new values.
    p.rowHandOver.carryOnto (gate, exchange.carriedFrom);
    restartsAnswered = asked;
    settleNewVoices();
    p.messageThreadRequests.postAndWake (freeRetiredRequest);
    return true;
}

void VoiceRebuilds::armWithRows (const MatrixLock& lock, std::unique_ptr<TavrinSynthesizer::VoiceSet> set)
{
    auto& p = processor;
    lock.check (p.matrixMutex);

    // The rows for exactly this set, made now unless this thread made them
    // already, so what follows takes constant time.
    p.matrixEditor.makeRowsReadyFor (lock, *set);

    // Freed last, once the passes run other rows.
    MatrixConnectionArray replacedRows;
    std::unique_ptr<TavrinSynthesizer::VoiceSet> replacedSet;

    // After a load or an edit, a set aside may carry the live rows with
    // nothing handed over: the passes run those, and replacing them changes
    // the rows in play. Otherwise the passes run the playing voices' rows,
    // which go on playing beside the swap (no gate: a voice change keeps
    // the sound as it is, and no pass waits for it).
    std::optional<RowHandOver::Change> change;
    if (p.synth.hasVoicesAside() && ! p.rowHandOver.isRunning())
        change.emplace (p.rowHandOver, lock);

    // The exchange waits (for a later block) while the set goes aside, the
    // rows go onto it and it is armed.
    const auto aside = p.synth.holdVoicesAside();

    // With no set aside the live rows are on the playing voices: those are
    // handed over. Otherwise they are on a set that never played, which goes
    // (freed here) while any hand-over goes on.
    const bool rowsOnPlayingVoices = ! p.synth.hasVoicesAside();
    replacedSet = p.synth.putVoicesAside (aside, std::move (set));
    replacedRows = p.matrixEditor.putRowsOnIncomingVoices (lock);
    if (rowsOnPlayingVoices)
        p.rowHandOver.begin (lock, std::move (replacedRows));
    // (Not armed when the count moved on meanwhile: a later build arms it,
    // or what fits then, once the count is back.)
    p.synth.armVoicesAside (aside, p.numVoices);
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
            const MatrixLock lock (p.matrixMutex);
            if (armIfFits (lock))
                return;
            count = p.numVoices;
        }

        // Built outside the lock, which the render loop tries, with the rows
        // on them; dropped outside it too when unfit (no live row names its
        // values).
        auto set = buildSet (count);
        p.matrixEditor.prepareRowsKeepingIds (set.get());
        {
            const MatrixLock lock (p.matrixMutex);
            if (armIfFits (lock))
                return;
            if (set->size() != p.numVoices || set->sampleRate != p.getPreparedSampleRate())
                continue;
            armWithRows (lock, std::move (set));
        }
        p.matrixEditor.notifyRowsChanged();
        return;
    }

    p.messageThreadRequests.post (buildRequest);
}

void VoiceRebuilds::freeRetired()
{
    // Taken under the lock, which the exchange holds while it carries the
    // notes' rows over from these voices' values, and freed once it is let
    // go: no pass reaches them any more (the rows handed over stopped at the
    // exchange, the live rows were made on the set that replaced them).
    std::unique_ptr<TavrinSynthesizer::VoiceSet> retired;
    RowHandOver::Kept handedOver;
    {
        const MatrixLock lock (processor.matrixMutex);
        retired = processor.synth.takeRetiredVoices (processor.synth.holdVoicesAside());
        handedOver = processor.rowHandOver.release (lock);
    }
}

bool VoiceRebuilds::buildForLoad (const juce::ValueTree& loadedParameters)
{
    auto& p = processor;
    std::unique_ptr<TavrinSynthesizer::VoiceSet> set;
    if (p.prepared)
    {
        const int count = voicesAfterLoad (loadedParameters);
        if (count != p.synth.getIncomingNumVoices())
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

void VoiceRebuilds::putLoadedVoicesAside (const MatrixLock& lock)
{
    lock.check (processor.matrixMutex);
    if (auto built = keepForThisLoad (nullptr))
    {
        std::unique_ptr<TavrinSynthesizer::VoiceSet> replaced;
        const auto aside = processor.synth.holdVoicesAside();
        replaced = processor.synth.putVoicesAside (aside, std::move (built));
    }
}

void VoiceRebuilds::armAfterLoad (const MatrixLock& lock)
{
    putLoadedVoicesAside (lock);
    if (! armIfFits (lock))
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
