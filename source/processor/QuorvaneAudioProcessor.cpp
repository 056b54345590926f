// The processor: construction and wiring, the host's questions, preparation,
// the render loop, the editor hooks and teardown. Matrix editing, the settings
// walks into the voices, the output stage, the state blob and the preset
// library live in their own classes; see the header for threads and locks.
#include "processor/QuorvaneAudioProcessor.h"

#include "effects/EffectOrderRelay.h"
#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/MainParameterLayout.h"
#include "parameters/ParameterStateGuards.h"
#include "parameters/VocabularyTables.h"
#include "parameters/VoiceVarianceLayout.h"
#include "presets/PresetFolder.h"
#include "processor/EffectListeners.h"
#include "processor/EffectSettingsFeed.h"
#include "processor/GlobalListeners.h"
#include "processor/ModulationDisplay.h"
#include "processor/OscillatorListeners.h"
#include "processor/PluginState.h"
#include "processor/SettingConversions.h"
#include "processor/SettingsRefresh.h"
#include "synth/SynthSound.h"

#include <algorithm>
#include <cmath>

namespace
{
// The effects in the order the constructor assigns their slots.
constexpr std::pair<EffectType, const char*> initialEffectOrder[] = {
    { EffectType::saturation, "Saturation" }, { EffectType::filter, "Filter" }, { EffectType::flutter, "Flutter" },
    { EffectType::chorus, "Chorus" }, { EffectType::delay, "Delay" }, { EffectType::reverb, "Reverb" },
};

// Room for the MIDI of one piece of a block longer than prepared, made at
// the preparation: a few thousand short events.
constexpr size_t longBlockPieceMidiBytes = 32 * 1024;
} // namespace

//==============================================================================
// Construction

QuorvaneAudioProcessor::QuorvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout()),
      voiceVarParameters (*this, nullptr, "VoiceVarParams", createVoiceVarianceLayout()),
      mainPresetManager (parameters, voiceVarParameters, PresetType::main, matrixMutex,
                         PresetFolder::mainFolder (PresetFolder::defaultRoot()), "qv"),
      varPresetManager (voiceVarParameters, voiceVarParameters, PresetType::voiceVariation, matrixMutex,
                        PresetFolder::voiceVariationFolder (PresetFolder::defaultRoot()), "qvv"),
      settingsFolder (PresetFolder::defaultRoot().getChildFile ("Settings")),
      matrixEditor (connections, rowHandOver, matrixMutex, modulationRegistry, synth, mainPresetManager,
                    modMatrixInterface, matrixXmlState, parameters)
{
    // On Linux the framework reads desktop settings (theme, scale) through
    // child processes the first time its desktop is made. A fork while audio
    // runs makes the audio thread pay copy-on-write faults for its next
    // blocks, so it happens at load, before there is any audio: the first
    // editor then finds the desktop made. A VST3 host constructs the plug-in
    // on its own thread while the framework's message thread is still the
    // plug-in's own, so the desktop is then made there, right after.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            juce::Desktop::getInstance();
        else
            juce::MessageManager::callAsync ([] { juce::Desktop::getInstance(); });
    }

    startModulatableParametersAtExactDefaults (parameters);

    // settingsFolder is made by whatever first writes there, not here: hosts
    // build an instance for every project they open.

    for (size_t i = 0; i < EffectChain::parameterIds.size(); ++i)
    {
        effectPositionValues[i] = parameters.getRawParameterValue (EffectChain::parameterIds[i].positionId);
        effectSwitchValues[i] = parameters.getRawParameterValue (EffectChain::parameterIds[i].onSwitchId);
    }

    // Before any editor can read them, and never again while one does: the
    // names are the same for every instance.
    for (const auto& id : modDestinationIds)
        if (auto* parameter = parameters.getParameter (id))
            destinationNames.set (id.toStdString(), parameter->getName (1024).toStdString());
    for (const auto& [id, label] : modSourceLabels)
        destinationNames.set (id, label);

    constructEngine();
}

void QuorvaneAudioProcessor::constructEngine()
{
    const auto current = [this] (const juce::String& id) { return parameters.getRawParameterValue (id)->load(); };

    presetLibrary.readStoredLocation();

    voiceVariance.bind (voiceVarParameters);
    voiceVariance.refresh();

    modulationRegistry.addSources();
    modulationRegistry.registerDestinations (*this, parameters);
    modulationRegistry.initialiseDestinationValues();
    storeConstructionValuesInState();

    installMatrixCallbacks();
    mainPresetManager.setMatrixConnections (connections);

    enabledOscCount = wholePart (current ("MACROOSCNUM"));

    synth.addSound (new SynthSound());
    for (auto& waveType : synth.savedWaveTypes)
        waveType = 1;
    numVoices = wholePart (current ("NUMVOICES"));
    synth.setNumVoices (numVoices);

    if (const int mode = wholePart (current ("VOICEMODE")); mode >= 0 && mode <= 2)
        synth.voiceMode = (SynthVoice::Mode) mode;
    synth.forEachVoice ([this] (SynthVoice& voice) { voice.voiceMode = synth.voiceMode.load(); });

    for (int n = 1; n <= SynthVoice::numOscillators; ++n)
    {
        const int waveType = wholePart (current ("OSC" + juce::String (n) + "WAVETYPE"));
        synth.forEachVoice ([n, waveType] (SynthVoice& voice) { voice.channels[(size_t) n - 1].oscillator.setWaveType (waveType); });
    }

    updateVoicePans();
    updateVoicePitches();
    applyVoiceVariance();
    updateVoiceGains();
    updateVoiceEnvelopes();

    for (const auto& [effect, name] : initialEffectOrder)
        effectChain.assignEffect (wholePart (effectPositionValues[(size_t) effect]->load()), name);

    {
        const juce::ScopedLock guard (presetDataLock);
        presetData.currentPresetName = "Default";
        presetData.currentVarPresetName = "DefaultVar";
    }

    modulationRegistry.setExponentialModes();

    effectChain.setOrderReady (false);
    // Before the listeners that reach it, and never again: any thread calls it.
    EffectOrderRelay::installIn (effectChain);

    addAllListeners();
    // A new count of oscillators re-spreads the modulated macros here, where
    // no pass can spread them for the old count meanwhile.
    matrixPasses.afterPasses = [this] { macros.replayWantedSpreads(); };
    installPresetManagerCallbacks();
    voiceRebuilds.install();
    mainPresetManager.presetVersion = pluginVersion;
    messageThreadRequests.start();

    // The listeners hand over only changes: what their values set holds from
    // the start, so an instance sounds as its knobs read before any moves.
    effectChain.setReverbDecay (reverbFeedback->baseValue.load());
    GlobalListeners::applySynthQuality (*this, current ("SYNTHQUALITY"));
}

void QuorvaneAudioProcessor::storeConstructionValuesInState()
{
    // Some values start away from their parameters' defaults (the envelope
    // slops at 1, the filter envelope amounts at 0). The host already sees them
    // through the parameters; the state's stored values follow, so a saved
    // untouched sound restores as it sounded.
    storeModulatableValues (parameters, [] (AudioParameterConnectableValue& parameter)
    {
        return parameter.getConnectableValue()->baseValue.load();
    });
}

void QuorvaneAudioProcessor::installMatrixCallbacks()
{
    matrixEditor.installInterfaceCallbacks();
    // Rows change on the audio thread too (a voice rebuild), so the editor
    // hears of it through a request, which posts without allocating.
    matrixChangedRequest = messageThreadRequests.addAction ([this]
    {
        const std::scoped_lock lock (matrixMutex);
        if (modMatrixInterface.onMatrixChanged)
            modMatrixInterface.onMatrixChanged();
        modMatrixInterface.callModulationRefreshCallbacks();
    });
    matrixEditor.onRowsChanged = [this] { messageThreadRequests.runOrPost (matrixChangedRequest); };

    // Live to stored: the state save and restore leave what plays untouched.
    matrixXmlState.loadedCallback = [this]
    {
        const std::scoped_lock lock (matrixMutex);
        mainPresetManager.setMatrixConnections (connections);
    };
}

void QuorvaneAudioProcessor::installPresetManagerCallbacks()
{
    // A load off the message thread (a host restoring its state) reaches the
    // editor through a request, which posts without allocating.
    presetLoadedRequest = messageThreadRequests.addAction ([this] { notifyPresetLoaded (false); });
    varPresetLoadedRequest = messageThreadRequests.addAction ([this] { notifyPresetLoaded (true); });

    mainPresetManager.beforeSaveHook = [this] { mainPresetManager.setMatrixConnections (connections); };

    // A load takes the state restore's way with the voices: only another
    // voice count builds voices, and then its rows on them, while the render
    // loop goes on; under the lock it arms them and swaps the rows in, and the
    // next block takes them in with every held note going on in them. With
    // the same count the held notes go on in the voices they have.
    mainPresetManager.prepareVoicesHook = [this] (const juce::ValueTree& loadedParameters)
    {
        voiceRebuilds.buildForLoad (loadedParameters);
    };
    mainPresetManager.prepareConnectionsHook = [this] (const std::vector<ConnectionInfo>& rows)
    {
        matrixEditor.prepareRows (rows, MatrixEditor::RowIds::fresh, voiceRebuilds.voicesForLoad());
    };
    // What a preset changes reaches the sounding notes at once: the output
    // dips around it (OutputStage).
    const auto dipAroundLoad = [this] (const std::function<void()>& apply)
    {
        const auto dip = dipOutputForChange();
        apply();
    };
    mainPresetManager.applyHook = dipAroundLoad;
    varPresetManager.applyHook = dipAroundLoad;

    mainPresetManager.beforeLoadHook = [this] { beginSoundLoad(); };
    mainPresetManager.afterLoadHook = [this]
    {
        endSoundLoad();
        refreshSettingsFromParameters();
        // The effects silent now start from the preset's settings, as at a state load.
        effectChain.startEffectsFromSettings();
        // The voices go aside, the rows go onto them, and then they are armed:
        // the next block may take them in at once.
        const MatrixLock lock (matrixMutex);
        voiceRebuilds.putLoadedVoicesAside (lock);
        matrixEditor.loadMatrixXmlAndAddConnections();
        voiceRebuilds.armAfterLoad (lock);
        // A load changes no file: the library's records stay as they were read.
        const bool rescanWanted = presetLibraryRescanNeeded;
        mainPresetManager.presetNameCallback (mainPresetManager.getPresetName());
        presetLibraryRescanNeeded = rescanWanted;
    };

    varPresetManager.afterLoadHook = [this]
    {
        voiceVariance.refresh();
        applyVoiceVariance();
        updateVoiceEnvelopes();
        varPresetManager.presetNameCallback (varPresetManager.getPresetName());
    };

    mainPresetManager.presetNameCallback = [this] (juce::String name)
    {
        {
            const juce::ScopedLock guard (presetDataLock);
            presetData.currentPresetName = name;
        }
        presetData.presetChanged = false;
        messageThreadRequests.runOrPost (presetLoadedRequest);
        presetLibraryRescanNeeded = true;
    };

    varPresetManager.presetNameCallback = [this] (juce::String name)
    {
        {
            const juce::ScopedLock guard (presetDataLock);
            presetData.currentVarPresetName = name;
        }
        presetData.varPresetChanged = false;
        messageThreadRequests.runOrPost (varPresetLoadedRequest);
    };
}

void QuorvaneAudioProcessor::addAllListeners()
{
    GlobalListeners::addTo (*this, parameterListeners);
    EffectListeners::addTo (*this, parameterListeners);
    OscillatorListeners::addTo (*this, parameterListeners);

    // One listener for every per-voice offset of the voice-variance state (the
    // spreads and limits of its randomisers have none).
    juce::StringArray offsetIds;
    for (int voice = 1; voice <= VoiceVarianceTable::numRecords; ++voice)
        for (const auto* field : VoiceVarianceTable::fieldNames)
            offsetIds.add ("V" + juce::String (voice) + field);

    parameterListeners.listenShared (offsetIds, [this] (const juce::String&, float) { changeTail.voiceVarianceChanged(); }, true);
}

void QuorvaneAudioProcessor::beginSoundLoad()
{
    macros.beginLoad();
}

void QuorvaneAudioProcessor::endSoundLoad()
{
    macros.finishLoad();
}

QuorvaneAudioProcessor::~QuorvaneAudioProcessor()
{
    // Nothing may call back into a half-destroyed processor: the message-thread
    // requests (a running round is waited for, nothing asked for runs later),
    // the matrix retry stops, and a display refresh already
    // running (it holds matrixMutex throughout) is waited for.
    shuttingDown = true;
    messageThreadRequests.stop();
    matrixRetryTimer.stopTimer();
    const std::scoped_lock waitForTick (matrixMutex);
}

juce::AudioProcessorValueTreeState::ParameterLayout QuorvaneAudioProcessor::createParameterLayout()
{
    return createMainParameterLayout();
}

juce::AudioProcessorValueTreeState::ParameterLayout QuorvaneAudioProcessor::createVoiceVarianceLayout()
{
    return createVoiceVarianceParameterLayout();
}

//==============================================================================
// Host-facing answers

const juce::String QuorvaneAudioProcessor::getName() const { return "Quorvane"; }
double QuorvaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvaneAudioProcessor::acceptsMidi() const { return true; }
bool QuorvaneAudioProcessor::producesMidi() const { return false; }
bool QuorvaneAudioProcessor::isMidiEffect() const { return false; }

// createEditor is defined with the editor (gui/editor), so that the engine
// never includes editor code.
bool QuorvaneAudioProcessor::hasEditor() const { return true; }

int QuorvaneAudioProcessor::getNumPrograms() { return 1; }
int QuorvaneAudioProcessor::getCurrentProgram() { return 0; }
void QuorvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorvaneAudioProcessor::getProgramName (int) { return {}; }
void QuorvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuorvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The engine renders exactly one stereo pair and takes no audio input.
    return layouts.inputBuses.isEmpty()
        && layouts.outputBuses.size() == 1
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void QuorvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState::write (*this, destData);
}

void QuorvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;
    if (const auto master = PluginState::parse (data, (size_t) sizeInBytes))
        PluginState::restore (*this, *master);
}

//==============================================================================
// Settings

void QuorvaneAudioProcessor::updateEffectOrder()
{
    // The chain reads the parameters itself, again when a switch lands meanwhile.
    EffectChain::ValueSources positions {}, switches {};
    for (size_t i = 0; i < positions.size(); ++i)
    {
        positions[i] = effectPositionValues[i];
        switches[i] = effectSwitchValues[i];
    }
    effectChain.updateEffectOrder (positions, switches);
}

void QuorvaneAudioProcessor::refreshSettingsFromParameters()
{
    SettingsRefresh (*this).readAllSettings();
}

//==============================================================================
// Preparation

void QuorvaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate the engine cannot run at is refused: the processor stays as it was.
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return;

    samplesPerBlock = std::max (1, samplesPerBlock);
    const int numChannels = std::max (2, getTotalNumOutputChannels());
    preparedSampleRate = sampleRate;
    blockSize = (float) samplesPerBlock;
    preparedBlockSize = samplesPerBlock;
    pieceMidi.ensureSize (longBlockPieceMidiBytes);

    refreshSettingsFromParameters();
    outputStage.prepare (sampleRate, samplesPerBlock, numChannels);

    // (a reset just before, as the host's deactivation sends, is answered here)
    freshStartAsked = false;
    startSoundAfresh();

    synth.setCurrentPlaybackSampleRate (sampleRate);
    const auto forksBefore = EffectPrefaults::forkCount();
    if (effectChain.prepareToPlay (sampleRate, samplesPerBlock, numChannels))
        effectPrefaults.markWritable (forksBefore);
    effectChain.requestReverbClear();

    prepareSynthVoices (sampleRate, samplesPerBlock);

    std::array<LfoManager*, 3> globalLfos { &globalLfo1, &globalLfo2, &globalLfo3 };
    std::array<ConnectableValue*, 3> rates { lfo1Freq.get(), lfo2Freq.get(), lfo3Freq.get() };
    for (size_t n = 0; n < 3; ++n)
    {
        globalLfos[n]->prepareToPlay (sampleRate, samplesPerBlock, numChannels);
        globalLfos[n]->setWaveform (wholePart (lfoWaveType[n]));
        globalLfos[n]->setFrequency (rates[n]->readFinalValue());
    }

    // The display queues are only made when an editor first reads them.
    for (auto* queue : { &scopeQueueRight, &scopeQueueLeft, &levelQueueRight, &levelQueueLeft })
        queue->prepareIfOpen (samplesPerBlock);

    effectChain.setOrderReady (true);
    prepared = true;
}

void QuorvaneAudioProcessor::releaseResources() {}

void QuorvaneAudioProcessor::reset()
{
    if (! prepared)
        return;

    effectChain.startAfresh();
    outputStage.forgetSound();
    freshStartAsked = true;
}

void QuorvaneAudioProcessor::startSoundAfresh()
{
    synth.startAfresh();
    outputStage.startFromSilence();
    matrixSampleCounter = 0;
    // A sound that starts afresh plays its rows from the first sample (a
    // held mod wheel's among them), not from the first pass due.
    passesAtNextBlockStart = true;
    matrixPasses.startAfresh();
    globalLfoValue.fill (0.0f);
    lfoBarReached.fill (false);
    isPlaying = wasPlaying = false;
    lastSyncBpm = 0.0;
}

void QuorvaneAudioProcessor::tryLoadMatrixXmlAndAddConnections()
{
    if (matrixEditor.allInterfaceCallbacksInstalled())
        matrixEditor.rebuildRowsKeepingIds();
    else if (! shuttingDown)
        matrixRetryTimer.startTimer (100);
}

void QuorvaneAudioProcessor::MatrixRetryTimer::timerCallback()
{
    stopTimer();
    owner.tryLoadMatrixXmlAndAddConnections();
}

//==============================================================================
// Render loop

void QuorvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // Output-only channels arrive with whatever the host left in them.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! prepared)
        return;

    // A block longer than the host prepared for (a host that breaks its own
    // word) plays as blocks of the prepared length one after the other:
    // every buffer, fade and hand-over inside is sized for that length.
    if (numSamples <= preparedBlockSize)
    {
        processPiece (buffer, midi, true);
        return;
    }

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = std::min (preparedBlockSize, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        pieceMidi.clear();
        pieceMidi.addEvents (midi, start, length, -start);
        processPiece (piece, pieceMidi, start == 0);
    }
}

void QuorvaneAudioProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool readsPosition)
{
    const bool offline = isNonRealtime();
    hostRenderMode = offline ? 2 : 1;
    if (offline)
        effectPrefaults.takeWaitingInBounce();
    const bool reopening = outputStage.beginBlock();

    // New voices, as a preparation makes: in a bounce this block makes them
    // (below), in real time the message thread does while the old ones are silent.
    if (freshStartAsked.exchange (false))
    {
        startSoundAfresh();
        voiceRebuilds.request (true);
    }

    // The block that takes in voices built aside (or, offline, makes them)
    // plays its MIDI on the new ones at once.
    if (voiceRebuilds.isDueAtBlockStart (offline))
        voiceRebuilds.atBlockStart (offline);

    renderBlock (buffer, midi, offline, reopening, readsPosition);
    initialising = false;
}

void QuorvaneAudioProcessor::readHostPosition()
{
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            positionInfo = *position;

            // A tempo of 0, below 0 or not a number keeps the last usable one.
            if (const auto tempo = position->getBpm(); tempo && DelayModule::isUsableTempo (*tempo))
                bpm = (float) *tempo;
            if (const auto signature = position->getTimeSignature(); signature && signature->numerator > 0)
                timeSigNumerator = (float) signature->numerator;
            if (const auto quarterNotes = position->getPpqPosition(); quarterNotes && std::isfinite (*quarterNotes))
                ppq = (float) *quarterNotes;
            isPlaying = position->getIsPlaying();
        }
    }

    if (isPlaying && ! wasPlaying)
        effectChain.requestReverbClear();
    wasPlaying = isPlaying;

    if (lfoSync[0] == 0.0f && lfoSync[1] == 0.0f && lfoSync[2] == 0.0f)
        return;

    if ((double) bpm.load() != lastSyncBpm)
    {
        updateVoiceLfos();
        lastSyncBpm = bpm.load();
    }

    const auto bars = (double) (ppq / timeSigNumerator);
    for (size_t k = 0; k < 3; ++k)
        if (lfoSync[k] != 0.0f && std::fmod (bars, (double) lfoSyncMultiplier[k].load()) < 0.0001)
            lfoBarReached[k] = true;
}

bool QuorvaneAudioProcessor::runVoicePass (bool controlTickFirst)
{
    int index = 0;
    bool cutoffShown = false, notesPlay = false;
    std::uint32_t resting = 0;
    synth.forEachVoice ([&] (SynthVoice& voice)
    {
        if (controlTickFirst)
            voice.controlTicks = {};
        if (voice.isResting() && voice.voiceNumber >= 1 && voice.voiceNumber < 32)
            resting |= std::uint32_t { 1 } << voice.voiceNumber;

        for (size_t k = 0; k < 3; ++k)
        {
            // A shared LFO runs on its leading voice only; the others take its value.
            if (lfoGlobal[k] != 0.0f)
            {
                auto& output = *voice.lfoOutputs[k].value;
                const bool leading = lfoRetrigger[k] != 0.0f ? voice.isNewestVoice.load() : voice.voiceNumber == 1;
                if (leading)
                {
                    output.changed = false;
                    globalLfoValue[k] = output.finalValue;
                }
                else
                {
                    output.finalValue = globalLfoValue[k];
                    output.changed = true;
                }
            }

            if (lfoSync[k] != 0.0f && lfoBarReached[k] && isPlaying)
                voice.lfos[k].resetPhase();
        }

        if (index < (int) voicePan.size())
            voice.voicePan = voicePan[(size_t) index]->readFinalValue();

        const auto copyFilter = [&voice] (size_t f, float type, ConnectableValue& freq, ConnectableValue& res,
                                          ConnectableValue& envelopeAmount, ConnectableValue& mix,
                                          ConnectableValue& overdrive, float on)
        {
            auto& filter = voice.filters[f];
            filter.type = wholePart (type);
            filter.freq->setBaseValue (freq.baseValue);
            filter.res->setBaseValue (res.readFinalValue());
            filter.envelopeAmount = envelopeAmount.baseValue.load();
            filter.mix->setBaseValue (mix.baseValue);
            filter.overdrive->setBaseValue (overdrive.baseValue);
            voice.filterOn[f] = on;
        };
        copyFilter (0, filterType, *filterFreq, *filterRes, *amount, *filterMix, *filterOverdrive, filter1On);
        copyFilter (1, filter2Type, *filter2Freq, *filter2Res, *amount2, *filter2Mix, *filter2Overdrive, filter2On);

        notesPlay = notesPlay || (voice.isVoiceActive() && ! voice.isResting());
        if (voice.envelopeOutputs[1]->isLatestVoiceValue && ! voice.isResting())
        {
            cutoffShown = true;
            liveCutoff1 = voice.filterDisplayCutoff[0].load();
            liveCutoff2 = voice.filterDisplayCutoff[1].load();
        }

        // The voice-mod source of the voice that started the most recent note.
        if (voice.isNewestVoice && voice.voiceNumber >= 1 && voice.voiceNumber <= 8)
        {
            for (auto& source : modulationRegistry.voiceModSources)
                source->isLatestVoiceValue = false;
            modulationRegistry.voiceModSources[(size_t) voice.voiceNumber - 1]->isLatestVoiceValue = true;
        }

        // A bar restarts the LFOs of the first voice only.
        lfoBarReached.fill (false);
        ++index;
    });
    lfoBarReached.fill (false);
    restingVoices.store (resting, std::memory_order_relaxed);

    // The newest voice rests (its note has rung out): nothing sounds to show,
    // and the live cutoffs read 0 as before the first note.
    if (! cutoffShown)
    {
        liveCutoff1 = 0.0f;
        liveCutoff2 = 0.0f;
    }
    return notesPlay;
}

void QuorvaneAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool offline,
                                          bool reopening, bool readsPosition)
{
    if (readsPosition)
        readHostPosition();
    // A fresh start plays its rows from the first sample, at what the wheel
    // and pressure hold: those a host sends at a start, before the notes,
    // are taken first, so the project's first notes hear them whatever the
    // instance played before (a new instance and one prepared again give
    // the same samples). The output comes back from a dip: what the change
    // set, and what the matrix and the voices take in only at their passes
    // and ticks (rows, envelope settings, voice-variance offsets), lands on
    // the first sample, under the fade in.
    const bool freshStart = std::exchange (passesAtNextBlockStart, false);
    if (freshStart)
        synth.takeControllersOfFirstSample (midi);
    if (freshStart || reopening)
        matrixPasses.runDuePasses (true, true, offline);
    const bool notesPlay = runVoicePass (reopening);

    const int numSamples = buffer.getNumSamples();
    const int fastDivisor = std::max (1, fastPassDivisor.load());
    const int slowDivisor = std::max (1, slowPassDivisor.load());
    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();

    for (int s = 0; s < numSamples;)
    {
        // The passes see what the previous sample's render left; the mutex is
        // taken only on the samples where a pass is due (in real time only
        // tried, never waited for).
        const int count = ++matrixSampleCounter;
        const bool fastDue = count % fastDivisor == 0;
        const bool slowDue = count % slowDivisor == 0;
        if (fastDue || slowDue)
            matrixPasses.runDuePasses (fastDue, slowDue, offline);
        if (slowDue)
            matrixSampleCounter = 0;

        synth.handleMidiEventsAt (event, lastEvent, s);

        // Up to the next sample with a pass due or a MIDI event nothing happens
        // between samples, so the voices render those samples as one run; the
        // counter moves on over them as it would sample by sample.
        const int counter = matrixSampleCounter;
        int runEnd = std::min ({ numSamples, s + fastDivisor - counter % fastDivisor,
                                 s + slowDivisor - counter % slowDivisor });
        if (event != lastEvent)
            runEnd = std::min (runEnd, (*event).samplePosition);
        matrixSampleCounter = counter + (runEnd - s - 1);

        synth.renderSamples (buffer, s, runEnd - s);
        s = runEnd;
    }

    EffectSettingsFeed (*this).pushIntoEffects();
    if (effectChain.isOrderReady() && ! initialising)
        effectChain.process (buffer);

    outputStage.process (buffer, notesPlay);

    const int lastChannel = buffer.getNumChannels() - 1;
    for (auto* queue : { &scopeQueueRight, &scopeQueueLeft, &levelQueueRight, &levelQueueLeft })
    {
        queue->pushBlock (buffer.getReadPointer (std::min (queue->channel, lastChannel)), numSamples);
    }
}

//==============================================================================
// Modulation display

void QuorvaneAudioProcessor::editorOpened()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    ++openEditors;

    // The displays fill from now on, even those the editor has not read yet
    // (a scope switched off waits with its queue full).
    for (auto* queue : { &scopeQueueRight, &scopeQueueLeft, &levelQueueRight, &levelQueueLeft })
        queue->open();
}

void QuorvaneAudioProcessor::editorClosed()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    if (openEditors > 0)
        --openEditors;
}

QuorvaneAudioProcessor::ChangeReadOut QuorvaneAudioProcessor::readLastChange() const
{
    const auto entry = lastChange.load();
    ChangeReadOut result { {}, entry.value, entry.writes };

    if (entry.index == ParameterChangeRecord::savedIndex)
        result.id = "SAVED";
    else if (const auto* parameter = dynamic_cast<const juce::AudioProcessorParameterWithID*> (getParameters()[entry.index]))
        result.id = parameter->paramID;

    return result;
}

void QuorvaneAudioProcessor::refreshModulationDisplay()
{
    if (shuttingDown)
        return;

    const std::scoped_lock lock (matrixMutex);
    if (shuttingDown || voicesNeedPreparing() || ! allVoicesPrepared || connections.isEmpty())
        return;

    // The voices resting as the last block found them: a walk of the voices
    // here would keep a block's exchange of the voices waiting.
    const std::bitset<9> resting (restingVoices.load (std::memory_order_relaxed));
    ModulationDisplay::refresh (connections, parameters, resting);
}

//==============================================================================
// Preset library

PresetStatus QuorvaneAudioProcessor::setPresetsLocation (const juce::File& root)
{
    const auto status = presetLibrary.setLocation (root, varPresetManager);
    if (status == PresetStatus::ok)
        varPresetManager.callListChangedHook();
    return status;
}

void QuorvaneAudioProcessor::scanPresetLibrary()
{
    presetLibrary.scan (mainPresetManager, presetData, presetDataLock, presetLibraryRescanNeeded);
}

PersistentPresetData QuorvaneAudioProcessor::getPresetData() const
{
    const juce::ScopedLock guard (presetDataLock);
    return presetData;
}

//==============================================================================
// Editor hooks

void QuorvaneAudioProcessor::notifyPresetLoaded (bool voiceVariation)
{
    // Several loads between two ticks are told once, with the latest name. A
    // change made since the load is told by its own notice too, which may run
    // first: the flag as it is now keeps the editor right either way.
    juce::String name;
    {
        const juce::ScopedLock guard (presetDataLock);
        name = voiceVariation ? presetData.currentVarPresetName : presetData.currentPresetName;
    }
    const bool changed = voiceVariation ? presetData.varPresetChanged.load() : presetData.presetChanged.load();

    const auto loaded = voiceVariation ? &QuorvaneAudioProcessor::onVarPresetLoaded : &QuorvaneAudioProcessor::onPresetLoaded;
    const auto modified = voiceVariation ? &QuorvaneAudioProcessor::onVarPresetModified : &QuorvaneAudioProcessor::onPresetModified;
    callEditorHook (loaded, name);
    callEditorHook (modified, (int) changed);
}

//==============================================================================

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneAudioProcessor();
}
