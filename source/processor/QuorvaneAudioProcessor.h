#pragma once

#include "effects/EffectChain.h"
#include "parameters/ConnectableValue.h"
#include "parameters/DestinationValues.h"
#include "parameters/MatrixConnection.h"
#include "parameters/ModMatrixInterface.h"
#include "parameters/RelaxedAtomic.h"
#include "parameters/RowHandOver.h"
#include "presets/PresetManager.h"
#include "processor/AudioBufferFifo.h"
#include "processor/MatrixEditor.h"
#include "processor/MatrixPassRunner.h"
#include "processor/EffectPrefaults.h"
#include "processor/MessageThreadRequests.h"
#include "processor/ModMatrixXmlState.h"
#include "processor/ModulationRegistry.h"
#include "processor/OscillatorMacros.h"
#include "processor/OutputStage.h"
#include "processor/ParameterChangeTail.h"
#include "processor/ParameterListeners.h"
#include "processor/PersistentPresetData.h"
#include "processor/PresetLibrary.h"
#include "processor/VoicePropagation.h"
#include "processor/VoiceRebuilds.h"
#include "synth/LfoManager.h"
#include "synth/TavrinSynthesizer.h"
#include "synth/VoiceVarianceTable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// The object the host creates for every plug-in instance. It owns the whole
// engine by value: both parameter states, the live modulation connections and
// their mutex, the matrix interface, the effects chain, both preset managers,
// the synthesizer, the voice-variance table, the display queues, the output
// stage, the modulation sources and one shared pointer per modulation
// destination (its DestinationValues: filterFreq, oscCoarse[k], ...), plus the
// plain settings that the parameter listeners store and the render loop and
// the settings walks read.
//
// Threads:
// - the host's audio thread runs processBlock (and, with VST3 automation, the
//   parameter listeners);
// - the message thread runs the editor (whose clock refreshes the modulation
//   display), the 100 ms matrix retry, every editor hook, the oscillator count
//   written back into MACROOSCNUM, the repeated host notices of what the
//   oscillator macros wrote and the building of new voices (all asked for
//   through messageThreadRequests, which posts from other threads without
//   allocating);
// - the host's own threads run construction, prepareToPlay, the state calls and
//   destruction.
// Every parameter has its listener (GlobalListeners, OscillatorListeners,
// EffectListeners, the voice-variance listener), which carries a change into
// the processor's fields, the voices and the effects on the thread that made
// it; SettingsRefresh reads everything again after a bulk change.
// Voices are built aside, off the audio thread in real time, which only
// exchanges them for the playing ones at the start of a block; prepareToPlay
// rebuilds them in place (VoiceRebuilds).
// Locks. matrixMutex is the matrix's and the voice sets': whoever reads or
// changes the rows (the editor, the modulation display, a state call, a
// preset load, a matrix edit) or builds and arms voices holds it. The audio
// thread takes it only in a bounce. What the audio thread needs in real time
// is held by other threads only while they change the sound, and even then
// only tried, never waited for:
// - the gate of the rows the matrix passes run (RowHandOver), held by a
//   change of the rows or of what they modulate; a pass that finds it taken
//   is put off to a later sample (MatrixPassRunner);
// - for the exchange of the voices, that gate and the synthesizer's aside
//   lock (a set going aside with its rows), and no settings walk running on
//   another thread; a block that finds one of them taken leaves the
//   exchange to the next (VoiceRebuilds);
// - the voices themselves: the audio thread's walks, MIDI handling and
//   render take no lock another thread holds while blocks run
//   (TavrinSynthesizer).
// So a state call, the editor's clock or the framework's message thread,
// which read, never move a pass or an exchange: with nothing random in the
// patch, two live renders of a project are the same. A bounce has no
// deadline and waits for each of them, so it renders the same whatever else
// runs. Lock order: matrixMutex, the gate of the rows, the synthesizer's
// aside lock, a change of its voice list, its renderLock, its voice-list
// lock. The settings walks (VoicePropagation) take no lock, and never
// matrixMutex, so a parameter listener (which runs under the framework's
// per-parameter listener lock) can never wait for a thread that holds
// matrixMutex while setting parameters (a preset load). The only listeners
// that set other parameters are the oscillator macros', which set the
// oscillators' own (OscillatorMacros); no oscillator listener sets a macro,
// so two parameters' listener locks are always taken in that order.
class QuorvaneAudioProcessor : public juce::AudioProcessor,
                               public DestinationValues
{
public:
    QuorvaneAudioProcessor();
    ~QuorvaneAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static juce::AudioProcessorValueTreeState::ParameterLayout createVoiceVarianceLayout();

    // ---- Host-facing operations ---------------------------------------------
    const juce::String getName() const override;
    // A preparation is a fresh start of the sound: whatever the last render
    // left (notes and tails, effect lines, modulation phases, the matrix
    // passes' count) is gone, so the next render sounds as the first render
    // of an instance given the same state and the same controllers does: the
    // sustain pedal, the wheels and channel pressure stay where the player
    // left them. A bounce with the instance already loaded is the same every
    // time when its project sets those controllers before its notes.
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    // The host stopped processing (a VST3 host's setProcessing (false)): the
    // same fresh start as a preparation, with nothing sized. The effects
    // empty at once (no block runs meanwhile); the voices and the rest of the
    // audio thread's state at the next block, which in real time silences the
    // playing voices and asks for new ones, and in a bounce makes them.
    // Allocates and waits for nothing; any thread.
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The modulation display: what the knobs show of the matrix, worked out
    // on the message thread at each tick of an open editor's clock (nothing
    // else reads it, so with no editor open nothing runs it).
    void refreshModulationDisplay();

    // Message thread: an editor of this processor opened or closed. The first
    // editor makes the display queues.
    void editorOpened();
    void editorClosed();
    bool isModulationDisplayRunning() const noexcept { return openEditors > 0 && ! shuttingDown; }

    // ---- Voices -------------------------------------------------------------
    // Voices built aside wait for the next block (VoiceRebuilds).
    bool voicesNeedPreparing() const noexcept { return synth.hasArmedVoices(); }

    // Rebuilds and prepares the voices, pushes every setting into them and
    // rebuilds every matrix row on them (row ids kept), all under matrixMutex;
    // the reverb is cleared. prepareToPlay.
    void prepareSynthVoices (double sampleRate, int samplesPerBlock) { voiceRebuilds.rebuild (sampleRate, samplesPerBlock); }

    // The value of the effect's on switch (any thread).
    float effectSwitchValue (EffectType effect) const noexcept { return effectSwitchValues[(size_t) effect]->load(); }

    // The rate of the last preparation (any thread).
    double getPreparedSampleRate() const noexcept { return preparedSampleRate; }

    // ---- Processor-to-voice propagation (any thread; voice-list lock only) ---
    void updateVoicePans()           { propagation.updateVoicePans(); }
    void updateVoicePitches()        { propagation.updateVoicePitches(); }
    void applyVoiceVariance()        { propagation.applyVoiceVariance(); }
    void updateVoiceGains()          { propagation.updateVoiceGains(); }
    void updateVoiceEnvelopes()      { propagation.updateVoiceEnvelopes(); }
    void updateVoiceShapes()         { propagation.updateVoiceShapes(); }
    void updateVoiceGlide (float scaledToggle, float glide) { propagation.updateVoiceGlide (scaledToggle, glide); }
    void readLfoSyncMultipliers()    { propagation.readLfoSyncMultipliers(); }
    void updateVoiceLfoFlags()       { propagation.updateVoiceLfoFlags(); }
    void updateVoiceLfos()           { propagation.updateVoiceLfos(); }
    void updateVoiceControlRates()   { propagation.updateVoiceControlRates(); }
    void pushAllSettingsIntoVoices() { propagation.pushAllSettings(); }

    // ---- Oscillator macros (see OscillatorMacros) ----------------------------
    void updateEnabledOscillators (int count, bool apply) { macros.updateEnabledOscillators (count, apply); }
    void applyOscDetuneMacro()    { macros.applyOscDetuneMacro(); }
    void applyOscPanSpreadMacro() { macros.applyOscPanSpreadMacro(); }
    void applyOscMixMacro()       { macros.applyOscMixMacro(); }
    void applyOscGainMacro()      { macros.applyOscGainMacro(); }
    void applyOscPulseMacro()     { macros.applyOscPulseMacro(); }
    void applyOscPitchMacro()     { macros.applyOscPitchMacro(); }

    // ---- Parameter listeners ---------------------------------------------------
    // The common tail of the listeners, on the thread that changed the
    // parameter: marks the preset changed, raises onPresetModified (1) at most
    // once per presetModifiedNoticeIntervalMs (a notice inside the interval is
    // dropped, not deferred) and stores the console record. Allocates nothing;
    // the hook runs at once on the message thread and is posted from others.
    void onParameterChanged (const juce::String& parameterID, float value) { changeTail.parameterChanged (parameterID, value); }

    // onScopeRateChanged (scopeRateDivisor), at once on the message thread,
    // posted from any other.
    void notifyScopeRateChanged() { changeTail.scopeRateChanged(); }

    // A whole sound (a state or a main preset) is being loaded on the calling
    // thread between these two calls. Meanwhile the macros spread nothing, on
    // any thread (the sound carries the oscillators' own values); the end
    // counts the loaded switches and remembers the macro values as spread,
    // leaving every parameter as loaded.
    void beginSoundLoad();
    void endSoundLoad();

    // Rereads the six effect positions and on switches and reorders the chain.
    // Any thread (its order-changed callback runs on the caller's thread).
    void updateEffectOrder();

    // Rereads every setting that a parameter listener stores (the plain fields
    // below, the effect order and switches, the voice count, the output gain)
    // from both parameter states and pushes them into the voices and effects
    // (see SettingsRefresh): the same values the listeners write, read once
    // more after a state restore, a preset load and in prepareToPlay. Not on
    // the audio thread.
    void refreshSettingsFromParameters();

    // ---- Output ---------------------------------------------------------------
    // Any thread: the output gain (the OUTGAIN listener passes 1 − (1 − v)^0.2).
    void setOutputGainTarget (float gain) noexcept { outputStage.setGainTarget (gain); }

    // A thread about to change the whole sound (a preset, a state): while
    // notes sound in real time the output fades out for the change and back
    // in once the result goes (OutputStage::dipForChange). A bounce never
    // dips: its samples must not depend on when the loading thread ran.
    OutputStage::Dip dipOutputForChange() { return outputStage.dipForChange (! isNonRealtime()); }

    // ---- Modulation matrix (see MatrixEditor) ---------------------------------
    void addConnection (const juce::String& sourceId, const juce::String& destinationId,
                        const juce::String& secondSourceId, int rowId, bool clearFirst, float rowAmount)
    {
        matrixEditor.addConnection (sourceId, destinationId, secondSourceId, rowId, clearFirst, rowAmount);
    }
    void loadMatrixXmlAndAddConnections() { matrixEditor.loadMatrixXmlAndAddConnections(); }

    // Rebuilds every row from the stored rows, keeping their ids, once all seven
    // matrix callbacks are installed; otherwise tries again 100 ms later.
    void tryLoadMatrixXmlAndAddConnections();

    // ---- Preset library (see PresetLibrary) -----------------------------------
    // Makes root the library root: creates root/"Presets"/"Main" and
    // root/"Presets"/"Voice Variations" (or refuses the root, changing nothing),
    // points the voice-variation manager there and remembers the location in the
    // user settings. Callers point the main manager themselves.
    PresetStatus setPresetsLocation (const juce::File& root);
    void scanPresetLibrary();
    PersistentPresetData getPresetData() const;

    // =========================================================================
    // Members, reached by reference by the editor, the listeners and the tests.

    juce::AudioProcessorValueTreeState parameters;
    juce::AudioProcessorValueTreeState voiceVarParameters;

    std::recursive_mutex matrixMutex;
    MatrixConnectionArray connections;
    // The rows the passes run (the playing voices' while new voices wait for
    // their block), and the gate that keeps them still meanwhile.
    RowHandOver rowHandOver { connections };
    ModMatrixXmlState matrixXmlState;
    ModMatrixInterface modMatrixInterface { connections, matrixMutex, rowHandOver };

    EffectChain effectChain;

    PresetManager mainPresetManager;
    PresetManager varPresetManager;
    PersistentPresetData presetData;          // strings under presetDataLock
    juce::CriticalSection presetDataLock;

    // The values the oscillator macros last spread (mix and gain as a pair);
    // written on the thread of the macro's change or of a sound load.
    RelaxedAtomic<float> lastMacroPulse { 0.0f }, lastMacroDetune { 0.0f }, lastMacroPanSpread { 0.0f };
    RelaxedAtomic<OscillatorMacros::MixGain> lastMacroGainPair { { 0.0f, 0.0f } }, lastMacroMixPair { { 0.0f, 0.0f } };

    // Host mode, settings folder, saved settings groups, state tree.
    RelaxedAtomic<int> hostRenderMode { 1 };   // 1 real time, 2 offline
    juce::File settingsFolder;
    bool oversampling = false;
    int processingMode = 0;
    int oscilloscopeMode = 0;
    bool lfoGraphics = true;
    juce::ValueTree masterState { "Master" };
    RelaxedAtomic<bool> initialising { true };

    // Display queues, filled in this order by the output stage once made (by
    // the first editor, or whatever first reads them).
    AudioBufferFifo scopeQueueRight { 1 }, scopeQueueLeft { 0 }, levelQueueRight { 1 }, levelQueueLeft { 0 };

    // Editor hooks: empty until the editor installs them; raised off the
    // message thread they are posted to it. The editor sets and empties them,
    // and callEditorHook tests and calls them, under editorHookLock, so no
    // call can meet a hook half emptied by an editor going away.
    std::function<void (juce::String)> onPresetLoaded;
    std::function<void (int)> onPresetModified;
    std::function<void (juce::String)> onVarPresetLoaded;
    std::function<void (int)> onVarPresetModified;
    std::function<void (int)> onScopeRateChanged;
    juce::CriticalSection editorHookLock;

    // Any thread: calls the hook, if one is installed, under editorHookLock.
    template <typename... Args>
    void callEditorHook (std::function<void (Args...)> QuorvaneAudioProcessor::* hook, std::type_identity_t<Args>... args)
    {
        const juce::ScopedLock guard (editorHookLock);
        if (this->*hook)
            (this->*hook) (args...);
    }

    // The pictures the editor's three envelope curve menus render their items
    // into (amplitude, filter, third envelope): kept here, so a reopened
    // editor finds them. Message thread only.
    std::array<std::vector<juce::Image>, 3> envelopeMenuSnapshots;

    // The preset-modified throttle and the console read-out, written by the
    // listeners' common tail on any thread without a lock. The throttle reads
    // its clock through noticeClock, which tests may replace.
    std::function<std::chrono::steady_clock::time_point()> noticeClock { [] { return std::chrono::steady_clock::now(); } };
    std::atomic<std::chrono::steady_clock::time_point> lastPresetModifiedNotice { std::chrono::steady_clock::now() };
    std::int64_t presetModifiedNoticeIntervalMs = 500;
    ParameterChangeRecord lastChange;

    // Message thread: the last change as the console shows it, its parameter's
    // ID ("SAVED" after a save, empty before any change).
    struct ChangeReadOut
    {
        juce::String id;
        float value = 0.0f;
        std::uint32_t writes = 0;
    };
    ChangeReadOut readLastChange() const;

    RelaxedAtomic<int> scopeRateDivisor { 10 };
    // The last SYNTHQUALITY applied, for voices built after it (NaN: none yet).
    RelaxedAtomic<float> appliedSynthQuality { std::numeric_limits<float>::quiet_NaN() };
    RelaxedAtomic<float> randomOscPhase { 1.0f };
    const float nominalSampleRate = 48000.0f;
    RelaxedAtomic<float> blockSize { 512.0f };
    RelaxedAtomic<bool> presetLibraryRescanNeeded { true };
    const float pluginVersion = 1.1f;

    // Render state.
    RelaxedAtomic<int> slowPassDivisor { 250 };
    RelaxedAtomic<int> fastPassDivisor { 250 };
    RelaxedAtomic<bool> allVoicesPrepared { false };
    RelaxedAtomic<bool> prepared { false };
    RelaxedAtomic<float> liveCutoff1 { 0.0f }, liveCutoff2 { 0.0f };
    // Bit n: voice n rests (its note rang out), as the last block found it;
    // the modulation display reads it rather than walk the voices.
    std::atomic<std::uint32_t> restingVoices { 0 };

    // Voice settings.
    RelaxedAtomic<int> numVoices { 1 };
    RelaxedAtomic<float> pitchBendRange { 2.0f };
    RelaxedAtomic<float> unisonVoiceMode { 0.0f };
    RelaxedAtomic<float> scaledGlide { 0.0f };

    TavrinSynthesizer synth;
    VoiceVarianceTable voiceVariance;

    // Tempo: read once per block from the host's play head (120 bpm in 4/4
    // until a host gives a usable position); the LFO sync and the delay use bpm.
    juce::AudioPlayHead::PositionInfo positionInfo;
    RelaxedAtomic<float> bpm { 120.0f };
    float ppq = 0.0f, timeSigNumerator = 4.0f;
    bool isPlaying = false, wasPlaying = false;
    double lastSyncBpm = 0.0;   // tempo at which the synced LFO rates were last set

    // Oscillators and LFOs.
    std::array<RelaxedAtomic<float>, 7> oscOn { 1, 1, 1, 1, 1, 1, 1 };
    std::array<RelaxedAtomic<float>, 8> voicePanReadout {};
    std::array<RelaxedAtomic<float>, 3> lfoWaveType { 1, 1, 1 };
    std::array<RelaxedAtomic<float>, 3> lfoOn { 1, 1, 0 };
    LfoManager globalLfo1, globalLfo2, globalLfo3;
    std::array<RelaxedAtomic<float>, 3> lfoSyncMultiplier { 16, 16, 16 };
    std::array<RelaxedAtomic<float>, 3> lfoRetrigger {};
    std::array<RelaxedAtomic<float>, 3> lfoGlobal {};
    std::array<float, 3> globalLfoValue {};
    std::array<RelaxedAtomic<float>, 3> lfoPhase {};
    std::array<RelaxedAtomic<float>, 3> lfoAmp { 0.1f, 0.1f, 0.1f };
    std::array<RelaxedAtomic<float>, 3> lfoSync {};
    std::array<RelaxedAtomic<float>, 3> lfoSyncMultIndex {};
    std::array<bool, 3> lfoBarReached {};

    // Modulation sources and the one registry of sources and destinations.
    ModulationRegistry modulationRegistry;

    // Saturation and envelopes.
    RelaxedAtomic<int> saturationType { 1 };
    std::array<RelaxedAtomic<float>, 3> envelopeOn { 1, 1, 0 };
    RelaxedAtomic<int> adsr1Shape { 1 };
    RelaxedAtomic<int> filterAdsrShape { 1 };
    RelaxedAtomic<int> adsr3Shape { 1 };

    // Voice filters and the effect filter.
    RelaxedAtomic<float> filterType { 1.0f }, filter1On { 0.0f };
    RelaxedAtomic<float> filter2Type { 1.0f }, filter2On { 0.0f };
    RelaxedAtomic<float> fxFilterType { 1.0f };

    // Oscillator set (macros).
    RelaxedAtomic<bool> enabledOscCountEven { false };
    RelaxedAtomic<int> enabledOscCount { 7 };
    RelaxedAtomic<bool> updatingOscillators { false };

    // Effects.
    RelaxedAtomic<float> reverbLowPass { 3500.0f }, reverbHighPass { 20.0f };
    RelaxedAtomic<float> chorusLowPass { 21000.0f }, chorusHighPass { 20.0f };
    std::array<RelaxedAtomic<int>, 2> chorusOscShapeIndex {};
    RelaxedAtomic<float> flutterLowPass { 21000.0f }, flutterHighPass { 20.0f };
    std::array<RelaxedAtomic<int>, 2> flutterOscShape { 1, 1 };
    std::array<RelaxedAtomic<float>, 2> delaySyncRate { 5.0f, 5.0f };
    RelaxedAtomic<float> delayLowPass { 21000.0f }, delayHighPass { 20.0f };
    RelaxedAtomic<float> delayFreeze { 0.0f };

    // Gain and soft limit.
    OutputStage outputStage;

    // Preset library root, stored location and the user settings file.
    PresetLibrary presetLibrary;

    // Matrix editing: rows into connections (rowCounter, addingConnection).
    MatrixEditor matrixEditor;

    // The settings walks into the voices.
    VoicePropagation propagation { *this };

    // Where the voices are made anew: prepareToPlay, a block's start, a preset load.
    VoiceRebuilds voiceRebuilds { *this };

    // Counts samples between two slow matrix passes (audio thread only).
    int matrixSampleCounter = 0;
    // The next block runs both passes before its first sample (a fresh start).
    bool passesAtNextBlockStart = false;

    // The passes the render loop runs, when it can without waiting.
    MatrixPassRunner matrixPasses { rowHandOver };

    // Work that runs on the message thread only (the editor hooks the
    // listeners and the preset managers raise, the matrix notice, the host
    // notices of the macros' writes), the common tail and the oscillator macros.
    MessageThreadRequests messageThreadRequests;
    ParameterChangeTail changeTail { *this, messageThreadRequests };
    OscillatorMacros macros { *this, messageThreadRequests };
    // Moves and switch-ons from the message thread wait for writable memory after a fork.
    EffectPrefaults effectPrefaults { *this, messageThreadRequests };

    // Every listener of both parameter states.
    ParameterListeners parameterListeners { parameters, voiceVarParameters };

private:
    // A main (or voice-variation) preset was loaded: the editor's loaded hook
    // with the current name, then its modified hook with the current flag,
    // each tested when it runs. Message thread (messageThreadRequests).
    void notifyPresetLoaded (bool voiceVariation);

    void constructEngine();
    void storeConstructionValuesInState();
    void installMatrixCallbacks();
    void installPresetManagerCallbacks();
    void addAllListeners();

    void readHostPosition();
    // Returns whether a voice plays a note (one held or ringing out).
    // controlTickFirst: every voice's next sample is a control tick.
    bool runVoicePass (bool controlTickFirst);
    // The processor's share of a fresh start (see prepareToPlay): the synth's
    // notes (its controllers stay), the output gain fading in from silence,
    // the matrix passes' count, the shared LFO values, the transport as at
    // construction. The host's preparation, or the audio thread.
    void startSoundAfresh();
    // One block at most as long as prepared; readsPosition: the first of a
    // host's block (the host's position is that of its start).
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool readsPosition);
    // reopening: the output comes back from a dip in this block (OutputStage::beginBlock).
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool offline, bool reopening,
                      bool readsPosition);

    // The positions and on switches of the six effects, in parameter order.
    std::array<std::atomic<float>*, EffectChain::numSlots> effectPositionValues {}, effectSwitchValues {};

    // Read by a preset load on its own thread as well.
    RelaxedAtomic<double> preparedSampleRate { 48000.0 };
    // The longest block the engine was prepared for, and the MIDI of one
    // piece of a longer block (room made at the preparation).
    int preparedBlockSize = 1;
    juce::MidiBuffer pieceMidi;

    // The editor's notices of changed matrix rows and loaded presets (messageThreadRequests).
    std::uint32_t matrixChangedRequest = 0, presetLoadedRequest = 0, varPresetLoadedRequest = 0;
    std::atomic<bool> shuttingDown { false };
    // reset() asked the next block for a fresh start of the voices.
    std::atomic<bool> freshStartAsked { false };
    int openEditors = 0;

    // The 100 ms retry of tryLoadMatrixXmlAndAddConnections.
    struct MatrixRetryTimer : juce::Timer
    {
        explicit MatrixRetryTimer (QuorvaneAudioProcessor& p) : owner (p) {}
        void timerCallback() override;
        QuorvaneAudioProcessor& owner;
    };
    MatrixRetryTimer matrixRetryTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessor)
};
