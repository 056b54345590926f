#pragma once

#include "processor/ModulatedSpread.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class AudioParameterConnectableValue;
class ConnectableValue;
class MessageThreadRequests;
class QuorvaneAudioProcessor;

// The oscillator macros: one control spread over the seven oscillators.
// MACROOSCDETUNE spreads their fine tunings, MACROOSCPANSPREAD their pans,
// MACROOSCMIX and MACROOSCGAIN their gains, MACROOSCPULSE sets all shapes,
// MACROOSCSHAPE all wave types and MACROOSCPITCH all coarse tunings;
// MACROOSCNUM chooses how many oscillators are switched on, and whether that
// number is odd or even decides the spreading pattern. The processor owns one;
// its macro listeners and value hooks (OscillatorListeners) and the OSCnON
// listeners call it.
//
// A change of a macro's own value (its knob, the host, a preset) spreads that
// value. Except for the pitch macro, it writes the oscillators' own parameters
// as if the user had (the host is told, the oscillator listeners run), and
// each remembers the value it last spread so a repeat writes nothing. The
// pitch macro has the coarse tunings play its value without telling anyone:
// their parameters go on reading what the host knows, and a saved state
// keeps both (AudioParameterConnectableValue::setPlayedBase).
//
// Modulation of a macro (the matrix moving its value) writes no parameter at
// all: the spread of the modulated value goes into the modulated spread,
// which the voices play in place of the oscillators' own values for as long
// as the macro carries modulation. A host in write mode records nothing, a
// value set by hand stays, and it plays again once the row is gone.
//
// Threads. A macro runs on the thread of the change that started it (the
// message thread, host automation on the audio thread) and writes its targets
// there through the framework, so the parameter state, the processor's own
// listener and the host hear of each write at once, without allocating. The
// value hooks run where the macro's value is recomputed (the matrix passes on
// the audio thread, or the thread of its change) and only store atomics and
// walk the voices; a change of the count has the next matrix pass spread
// the modulated macros again, so no spread mixes two counts. Locks are taken
// in one order only: a macro's listener lock, then its targets'. No listener of an
// oscillator parameter writes a macro: the count that a switch the editor
// changed gives back into MACROOSCNUM (EditorChange tells the editor's
// changes apart) is written from the message thread, outside every listener,
// where it recounts; a switch the host changed, on any thread, leaves the
// count as the host has it. Because a host's plug-in wrapper drops the host
// report of a write nested in its own parameter call, the message thread
// tells the host of every target once more that still holds what its macro
// wrote.
//
// While a whole sound loads (a state restore, a preset load), the macros
// write nothing, on the loading thread or any other (the sound carries the
// oscillators' own values: a macro changed on another thread meanwhile, by
// host automation or by the framework's reports on the message thread,
// would otherwise spread over the values the load has put in already), and
// no count write-back or host notice runs: the sound is taken as it stands,
// also where MACROOSCNUM and the switches disagree. A load begins once the
// macro writes already under way on other threads are done. Only a state
// saved before the played coarse tunings were kept has the pitch macro
// applied again (applyPitchMacroOfOlderState). The load's end (finishLoad)
// counts the loaded switches and remembers the macro values as if spread, so
// later count changes do not re-spread them.
class OscillatorMacros
{
public:
    // The mix and gain values a mix or gain spread used.
    struct MixGain
    {
        float first = 0.0f, second = 0.0f;
    };

    OscillatorMacros (QuorvaneAudioProcessor& processor, MessageThreadRequests& requests);

    // With apply: switches OSC1ON..OSCcountON on and the rest off, then
    // re-spreads detune, mix and pan (each stops at once while its macro value
    // is unchanged). Always: recounts the switches, asks the message thread
    // to write the count into MACROOSCNUM when it differs after an editor's
    // change (not during a load), pushes the switches into the voices and
    // has the next matrix pass spread the modulated macros by the count
    // (replayWantedSpreads). The OSCnON listeners call it with (−1, false),
    // the MACROOSCNUM listener with (its value, true).
    void updateEnabledOscillators (int count, bool apply);

    // Spread the macro's own value (its base) into the oscillators' parameters.
    void applyOscDetuneMacro();
    void applyOscPanSpreadMacro();
    void applyOscMixMacro();
    void applyOscGainMacro();
    void applyOscPulseMacro();

    // Has the seven coarse tunings play the macro's value without telling the
    // host (their parameters go on reading what the host knows) and pushes
    // the pitches into the voices; every time it is called. A saved state
    // keeps the played tunings beside the known ones, so a restore brings the
    // pitch back with them.
    void applyOscPitchMacro();

    // During a load of a state saved before played tunings were kept: the
    // pitch macro's loaded value, unless it is the default, played by every
    // coarse tuning as its last move had them (no voice is touched; the load's
    // end refreshes them).
    void applyPitchMacroOfOlderState();

    // The value hooks: what the matrix makes of a macro (its final value)
    // spread into the modulated spread and pushed into the voices, or, once
    // the macro carries no modulation, the oscillators' own values back. The
    // mix and gain macros share the gains: while the mix is modulated its
    // spread holds (with the gain's final value), otherwise the gain's.
    void playModulatedDetune();
    void playModulatedPanSpread();
    void playModulatedGains();
    void playModulatedPulse();
    void playModulatedPitch();

    const ModulatedSpread& modulatedSpread() const noexcept { return modulated; }

    // Audio thread, after each run of the matrix passes (under matrixMutex):
    // once the count of oscillators on has changed the pattern since, the
    // modulated detune, pan and gains are spread again by the new one.
    void replayWantedSpreads();

    // MACROOSCSHAPE: every OSCnWAVETYPE to the wave type (truncated).
    void applyOscShapeMacro (float waveType);

    // Reads the seven switches into the processor and counts them (no write).
    void countEnabledOscillators() noexcept;

    // The start and the end of a sound load, on the loading thread (a write
    // of the count running on the message thread, and a macro writing its
    // oscillators on any thread, are waited for). Meanwhile no macro writes
    // its oscillators, and count write-backs and host notices are dropped. The end counts the
    // loaded switches and remembers the loaded macro values as spread; neither
    // writes a parameter.
    void beginLoad();
    void finishLoad();

private:
    static constexpr int numOscillators = 7;

    // A parameter a macro writes and its bit among the host notices waiting
    // for the message thread.
    struct Target
    {
        juce::RangedAudioParameter* parameter = nullptr;
        AudioParameterConnectableValue* connectable = nullptr;
        std::uint64_t noticeBit = 0;
        std::atomic<float> written { 0.0f };   // normalised, as the macro last wrote it
    };
    using Targets = std::array<Target, numOscillators>;

    // A macro's writes into its oscillators' parameters, for as long as it
    // lives: allowed unless a sound loads (on any thread).
    struct Write
    {
        explicit Write (OscillatorMacros&) noexcept;
        ~Write();
        Write (const Write&) = delete;
        Write& operator= (const Write&) = delete;

        OscillatorMacros& macros;
        bool allowed = false;
    };

    void setTarget (Target& target, float normalisedValue);
    template <typename ValueForStep>
    void spread (Targets& targets, ValueForStep&& valueForStep);
    static void markTargets (const Targets& targets) noexcept;
    static float plainValue (const juce::RangedAudioParameter& parameter) noexcept;
    bool loading() const noexcept;
    bool countMatchesSwitches() const noexcept;
    // Message thread: MACROOSCNUM to the count of the switches, once asked for.
    void syncCount();
    void setGains (float mix, float gain, bool gainAlone);
    // The pattern's spread of a modulated macro into the family as plain
    // values; true when the voices need them.
    template <typename NormalisedForStep>
    bool playSpread (ModulatedSpread::Family family, ConnectableValue& macro, const Targets& targets,
                     NormalisedForStep&& normalisedForStep);
    bool playPlain (ModulatedSpread::Family family, const Targets& targets, const ModulatedSpread::Values& normalised);
    void playCoarseTunings (float semitones) noexcept;
    void sendHostNotices();

    QuorvaneAudioProcessor& processor;
    MessageThreadRequests& requests;

    Targets onSwitches, waveTypes, fines, pans, gains, shapes, coarses;
    ModulatedSpread modulated;
    Target oscillatorCount;
    float pitchMacroDefault = 0.0f;

    std::atomic<std::uint64_t> pendingNotices { 0 };
    std::atomic<bool> countSyncWanted { false };
    std::atomic<bool> spreadReplayWanted { false };

    // Between a load and the message thread's count write-back and notices.
    std::mutex loadGuard;
    int loadsInProgress = 0;
    // Loads running and macro writes under way, on any thread (Write).
    std::atomic<int> loadsRunning { 0 }, writesRunning { 0 };
    std::uint32_t syncCountRequest = 0, noticeRequest = 0;
};
