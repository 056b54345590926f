#pragma once

#include "parameters/ConnectableValue.h"
#include "parameters/DestinationBinding.h"
#include "parameters/RelaxedAtomic.h"
#include "synth/AdsrEnvelope.h"
#include "synth/ControlTicks.h"
#include "synth/LfoManager.h"
#include "synth/ModulationTargetSlot.h"
#include "synth/OscillatorChannel.h"
#include "synth/VoiceEnvelopeSettings.h"
#include "synth/VoiceFilter.h"
#include "synth/VoiceOutput.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One voice of the synthesizer: everything that sounds for one note. It owns its
// own copies of the modulatable values (so the matrix can modulate every voice
// separately; VoiceTargets lists them), seven oscillator channels (each an
// oscillator with its gain and pan: OscillatorChannel), two filters in series
// (VoiceFilter, each a stereo bank with its settings), three envelopes (each
// with its VoiceEnvelopeSettings), three LFOs, and its output stage with the
// voice's own pan (VoiceOutput). This class runs them stretch by stretch.
//
// Lifecycle: TavrinSynthesizer::setNumVoices builds voices (and deletes the old
// ones) only on the audio thread at the start of a block or in the host's prepare
// call; prepareToPlay sets a new voice up and registers its 70 values in
// modulationTargets; the processor then copies its settings in. The synthesizer's
// MIDI handling calls startNote / releaseKey and its render calls renderSamples
// for each run of samples, both on the audio thread.
//
// Threads: members are public and read or written directly. The settings the
// processor copies in from its parameter listeners (any thread) are relaxed
// atomics, and so are the ConnectableValue fields, so the render sees every such
// setting whole, old or new. Everything else belongs to the audio thread.
class SynthVoice final : public juce::SynthesiserVoice
{
public:
    static constexpr int numOscillators = 7;
    static constexpr int numEnvelopes = 3;
    static constexpr int numLfos = 3;
    static constexpr int numFilters = 2;
    static constexpr int numModulationTargets = 70;
    static constexpr int smootherRampLength = 40;
    static constexpr float frequencyCeiling = OscillatorChannel::frequencyCeiling;
    static constexpr float wheelCentre = 8191.5f;
    // Keys a voice can hold at once; with more (note-ons whose note-offs never
    // came) the oldest is forgotten, so the list never grows on the audio thread.
    static constexpr size_t maxHeldKeys = 256;

    // How a new note treats the one sounding: the indices of the voice-mode names.
    enum class Mode : int
    {
        poly = 0,
        mono,
        legato
    };

    // A value the voice owns, and the weak reference the registration publishes.
    using ModulationTargetSlot = ::ModulationTargetSlot;

    SynthVoice();
    ~SynthVoice() override;

    // Framework overrides.
    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    // A voice is released only through releaseKey, releaseAllKeys and silence;
    // the framework's stops (sostenuto release, restarting a busy voice) leave
    // it sounding.
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int newControllerValue) override;
    void aftertouchChanged (int newAftertouchValue) override;
    // The framework's block render, never used by the plug-in: renders the voice
    // sample by sample exactly as the synthesizer's per-sample render does (only
    // the controller sources are not refreshed).
    void renderNextBlock (juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // Set-up after a rebuild (audio thread at the start of a block, or the host's
    // prepare call): prepares every unit at the rate, pushes the current values
    // into envelopes, filters and LFOs, resets smoothers and pitch cache, registers
    // the 70 values and sets isPrepared last. Allocates (map entries).
    void prepareToPlay (double sampleRate, int samplesPerBlock, int numOutputChannels);

    // At an exchange of the voice sets, for a voice whose note goes on in the
    // new set in place of incoming (built and prepared alike, never played):
    // the two swap their values, so this voice reads and writes from now on
    // the ones the new set's matrix rows were built on, and those take the
    // bases its own had; its sound goes on as it was. Audio thread;
    // allocates and frees nothing.
    void takeValuesOf (SynthVoice& incoming) noexcept;

    // Publishes a value under its ID in modulationTargets (replacing an entry of the
    // same ID) and marks it as this voice's.
    void registerModulationTarget (const std::shared_ptr<ConnectableValue>& value, const std::string& id);

    // Note lifecycle. markNewest flags the voice and every value it registered
    // as the newest voice's (the matrix and the displays follow that voice) or not.
    void markNewest (bool newest);
    void triggerNote (int note, float velocity, int pitchWheel);
    // Letting a key go forgets it, goes back to the key now on top of those
    // still held (keyToReturnTo: none when the voice releases instead), or
    // releases the voice.
    void releaseKey (int key, float velocity);
    std::optional<int> keyToReturnTo (int key) const noexcept;
    // Every key let go at once (all notes off): the envelopes release, with no
    // return to an earlier key.
    void releaseAllKeys();
    // Silent from the next sample on (all sound off): envelopes idle at 0,
    // filters emptied, and the voice holds no note any more.
    void silence();
    // The sound stops from the next sample on (envelopes at 0, filters
    // emptied) while the note, its keys and its pitch stay: a note that takes
    // the voice next starts from silence.
    void startFromSilence() noexcept;

    // Pitch and glide.
    void tuneOscillators (float pitch, float wheel);
    void updatePitch();
    void beginGlide();
    void advanceGlide() noexcept;

    // Render. setControllerSources runs for every voice at the start of every
    // run of samples the synthesizer renders; renderSamples renders the run of
    // an active, prepared voice and adds it to outLeft / outRight (either may be
    // null: rendered, not written). Nothing may change the voice's values from
    // the audio thread during a run (the matrix passes and MIDI come between
    // runs); a switch or pan written from another thread is taken up at the next
    // run. renderSample renders one sample. Both leave the last sample's output
    // in output.lastLeft / output.lastRight.
    void setControllerSources (float modWheelValue, float pressureValue) noexcept;
    void renderSamples (float* outLeft, float* outRight, int numSamples) noexcept;
    // Whether renderSamples renders sound here rather than keeping time (and
    // the voice may render beside another: VoicePairRender).
    bool canRenderInPair() const noexcept { return ! resting; }
    void renderSample() noexcept;

    // A voice rests once its note has ended: released, its amplitude envelope
    // (and every other envelope switched on) run out, not gliding, and its
    // output below silenceLevel for quietSamplesToRest samples, at a control
    // tick (the same sample however the render is split). It then clears
    // its note (the framework and the allocator count it free) and its filters
    // (the modulation display and the live cutoffs count it free too), and
    // renderSamples renders nothing: only what outlives a note moves on, so
    // the next note starts on it as it would have. Control ticks, smoothers
    // and oscillator phases move on in one step per run of samples whatever
    // its length; the LFOs run on as rendering runs them (the matrix may
    // still follow the voice into global destinations, and a free LFO's
    // value at the next note depends on every sample); the noise oscillators
    // come back with a walk of their own (OscManager::endRest). A voice never
    // started, or silenced at once, does not rest: it stands still.
    static constexpr float silenceLevel = VoiceOutput::silenceLevel;
    static constexpr int quietSamplesToRest = VoiceOutput::quietSamplesToRest;
    // Any thread (the modulation display asks from the message thread).
    bool isResting() const noexcept { return resting; }
    // The MIDI channel of the note the voice rested after: it still follows
    // that channel's pitch wheel, as rendering would have.
    int getRestingChannel() const noexcept { return restingChannel; }

    // ---- Modulatable values ------------------------------------------------
    ModulationTargetSlot modWheel, keyTrack, velocity, aftertouch, voiceMod, slop;
    std::array<VoiceFilter, numFilters> filters;
    std::array<ModulationTargetSlot, numEnvelopes> envelopeOutputs;   // "ADSR1".."ADSR3"
    std::array<ModulationTargetSlot, numLfos> lfoOutputs;             // "LFO1".."LFO3"
    std::array<ModulationTargetSlot, numLfos> lfoFreqs;               // "LFO1FREQ".."LFO3FREQ"
    std::array<ModulationTargetSlot, numOscillators> oscGains, oscCoarses, oscFines, oscPans, oscShapes;
    std::array<VoiceEnvelopeSettings, numEnvelopes> envelopeSettings;

    // The registered values by ID; filled by prepareToPlay, read by matrix editing.
    std::unordered_map<std::string, DestinationBinding> modulationTargets;

    // ---- Owned units -------------------------------------------------------
    std::array<AdsrEnvelope, numEnvelopes> envelopes;     // amplitude, filter, third
    std::array<LfoManager, numLfos> lfos;
    // Shared with the other voices of the synthesiser that set it (none: each
    // LFO works its advance out alone).
    std::array<LfoManager::SineAdvances, numLfos>* sharedLfoAdvances = nullptr;
    std::array<OscillatorChannel, numOscillators> channels;
    VoiceOutput output;

    // ---- Settings copied in by the processor ------------------------------
    std::array<RelaxedAtomic<float>, numOscillators> oscillatorOn {};   // "OSC1ON".."OSC7ON"
    std::array<RelaxedAtomic<float>, numLfos> lfoOn {};                 // "LFO1ONOFF".."LFO3ONOFF"
    std::array<RelaxedAtomic<float>, numEnvelopes> envelopeOn {};       // "ADSR1ONOFF".."ADSR3ONOFF"
    std::array<RelaxedAtomic<float>, numFilters> filterOn {};           // "FILTER1ONOFF", "FILTER2ONOFF"
    std::array<RelaxedAtomic<bool>, numLfos> lfoRetrigger {};
    std::array<RelaxedAtomic<bool>, numLfos> lfoGlobal {};
    std::array<RelaxedAtomic<int>, numEnvelopes> envelopeCurves { 1, 1, 1 };
    // Written by the processor for its own bookkeeping; the render reads neither.
    std::array<RelaxedAtomic<float>, numLfos> lfoAmplitudes {};
    std::array<RelaxedAtomic<float>, numLfos> lfoWaveTypes {};
    RelaxedAtomic<float> voicePan { 0.0f };
    RelaxedAtomic<bool> randomPhase { true };
    RelaxedAtomic<Mode> voiceMode { Mode::poly };
    RelaxedAtomic<float> glideAmount { 1.0f };
    RelaxedAtomic<bool> scaledGlide { false };
    RelaxedAtomic<bool> alwaysGlide { false };

    // ---- Voice-variance offsets (written by the processor) ----------------
    std::array<RelaxedAtomic<float>, numOscillators> oscDetuneCents {};
    RelaxedAtomic<int> cutoffOffset { 0 };
    RelaxedAtomic<float> resonanceOffset { 0.0f };
    std::array<RelaxedAtomic<float>, 4> ampEnvelopeOffsets {};
    std::array<RelaxedAtomic<float>, 4> filterEnvelopeOffsets {};

    // ---- Render state -------------------------------------------------------
    int voiceNumber = 0;                          // 1..N, given by the rebuild
    RelaxedAtomic<bool> isPrepared { false };
    RelaxedAtomic<bool> isNewestVoice { false };
    RelaxedAtomic<int> controlRateDivisor { 60 }; // the quality listener writes it
    ControlTicks controlTicks;
    float filterEnvelopeValue = 0.0f;
    std::array<float, numOscillators> oscPitchCents {};
    std::array<RelaxedAtomic<float>, numFilters> filterDisplayCutoff { 2000.0f, 2000.0f };

    // ---- Note and glide state ---------------------------------------------
    std::vector<int> heldKeys;                    // oldest first; capacity reserved
    int heldKeyCount = 0;
    int newestKey = 0;
    int topHeldKey = 0;
    int currentNote = 0;
    float lastNotePitch = 0.0f;
    bool noteActive = false;
    bool released = true;
    bool startedUnderSustain = false;
    bool firstNoteSeen = false;
    // Installed by the processor when it prepares the voices; runs once, at the
    // voice's first note, on the audio thread.
    std::function<void()> settingsRefreshCallback;
    float pitchWheelPosition = wheelCentre;
    // The gliding pitch; kept in double precision so that thousands of small glide
    // steps add up to the interval (in single precision a one-semitone glide ran
    // 5 % long). -1 means no note yet.
    double currentPitch = -1.0;
    float targetPitch = 0.0f;
    float glideStep = 0.5f;
    bool glidingUp = false;
    bool glidingDown = false;

private:
    // A run is rendered in stretches of at most this many samples, each
    // starting at a control tick or running to the next one; within a stretch
    // every unit (oscillator, envelope, LFO, filter) runs over all its samples
    // in turn.
    static constexpr int maxStretch = VoiceOutput::maxStretch;

    // What a run looks at once rather than on every sample.
    struct RunSettings
    {
        std::array<size_t, numOscillators> oscillatorsOn {};   // the indices switched on, in order
        int numOscillatorsOn = 0;
        std::array<bool, numEnvelopes> envelopeOn {};
        std::array<bool, numLfos> lfoOn {}, lfoDrives {};
        std::array<bool, numFilters> filterOn {};
        float voicePan = 0.0f;
        int controlDivisor = 1;
    };

    RunSettings readRunSettings() const noexcept;
    // What rendering does at a control tick: new envelope settings, and each
    // oscillator's pitch, gain, pan and shape.
    void runControlTick (const RunSettings& settings) noexcept;
    // The LFOs over numSamples samples, their last values written as sources.
    void advanceLfos (const RunSettings& settings, int numSamples) noexcept;
    // Begins, keeps and ends the voice's rest.
    friend class VoiceRest;
    void renderStretch (const RunSettings& settings, bool controlTick, int numSamples,
                        float* outLeft, float* outRight) noexcept;

    // The stages of a stretch, in the order renderStretch runs them.
    using StretchBuffer = std::array<float, maxStretch>;
    using EnvelopeBuffers = std::array<StretchBuffer, numEnvelopes>;
    // A stretch's samples on their way: the voice pan's gains, the signal
    // (the filters' input, then their output) and the envelopes' values.
    struct StretchFrame
    {
        StretchBuffer panLeft, panRight, left, right;
        EnvelopeBuffers envelopeValues;
    };
    // Everything of a stretch before its filters.
    void prepareStretch (const RunSettings& settings, bool controlTick, int numSamples, StretchFrame& frame) noexcept;
    // Runs renderSamples' stages of two voices side by side.
    friend class VoicePairRender;
    // Every oscillator switched on, with its gain and pan, summed into left / right.
    void renderOscillators (const RunSettings& settings, int numSamples, StretchBuffer& left, StretchBuffer& right) noexcept;
    // The stretch's values of every switched-on envelope, side by side.
    void renderEnvelopes (const RunSettings& settings, int numSamples, EnvelopeBuffers& values) noexcept;
    void applyAmplitudeEnvelope (const RunSettings& settings, int numSamples, StretchBuffer& levels,
                                 StretchBuffer& left, StretchBuffer& right) noexcept;
    // The filter envelope (its value for each sample into filterEnvelope), the
    // third envelope and the LFOs.
    void runModulators (const RunSettings& settings, int numSamples, EnvelopeBuffers& values) noexcept;
    // The filters switched on, in place.
    void runFilters (const RunSettings& settings, int numSamples, const StretchBuffer& filterEnvelope,
                     StretchBuffer& left, StretchBuffer& right) noexcept;

    // Phase 0 (or each oscillator's own random start) on every oscillator,
    // unless random phase is on, when they run on from where they are.
    void restartOscillatorPhases();
    void startEnvelopes (bool freshStart);
    void setEnvelopeFlags (bool legatoHold, bool keepCounters);
    void retriggerLfos();
    void applyLfoRates();
    // The variance offsets of envelope e, if it has any.
    const VoiceEnvelopeSettings::Offsets* envelopeOffsets (size_t e) const noexcept;
    void updateOscillatorControls (int k);
    // After settings reached filter f: the values' change marks are consumed
    // and the displayed cutoff follows.
    void noteFilterChange (int f) noexcept;
    void forgetOldestKeyIfFull();

    // The per-sample sources and the bases the render last gave them (NaN: write
    // at the next sample whatever the value).
    enum : size_t { modWheelSource, aftertouchSource, firstEnvelopeSource, firstLfoSource = firstEnvelopeSource + numEnvelopes, numSources = firstLfoSource + numLfos };
    float writeSource (size_t source, ModulationTargetSlot& slot, float base) noexcept;
    std::array<float, numSources> writtenSourceBases;

    RelaxedAtomic<bool> resting { false };
    int restingChannel = 0;

    // The values modulationTargets holds, kept in step with it by
    // registerModulationTarget: markNewest runs for every voice at every
    // note, and a walk of the map locks a weak reference per value. -1 when
    // the map holds more than fit here (markNewest then walks the map).
    std::array<std::shared_ptr<ConnectableValue>, numModulationTargets> registeredValues;
    int numRegisteredValues = 0;

    // The slots of the values, in the order the voice targets list them.
    std::array<ModulationTargetSlot*, numModulationTargets> slotsInOrder {};
    int numSlots = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthVoice)
};
