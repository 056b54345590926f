#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <cstdint>

class AudioParameterConnectableValue;
class MessageThreadRequests;
class ParameterListeners;
class QuorvaneAudioProcessor;
class TavrinParamListener;

// The oscillator macros: one control spread over the seven oscillators.
// MACROOSCDETUNE spreads their fine tunings, MACROOSCPANSPREAD their pans,
// MACROOSCMIX and MACROOSCGAIN their gains, MACROOSCPULSE sets all shapes,
// MACROOSCSHAPE all wave types and MACROOSCPITCH all coarse tunings;
// MACROOSCNUM chooses how many oscillators are switched on, and whether that
// number is odd or even decides the spreading pattern. The processor owns one;
// its macro listeners and value hooks (OscillatorListeners) and the OSCnON
// listeners call it.
//
// Except for the pitch macro, a macro writes the oscillators' own parameters
// as if the user had (the host is told, the oscillator listeners run), and
// each remembers the value it last spread so a repeat writes nothing.
//
// Threads. On the message thread a target is written with
// setValueNotifyingHost, its listeners running inside the macro. On any other
// thread (host automation on the audio thread, a matrix pass modulating a
// macro value, a host thread restoring a state) the macro takes no second
// parameter's listener lock and allocates nothing: it sets the target's value
// and runs the processor's own listener of the target at once, so the sound
// and the parameter follow in order with any other write, and asks the
// message thread to tell the host and the parameter state (which then finds
// the value current). The one write against the parameter order, the count
// that the switches give back into MACROOSCNUM, is made on the message thread
// only, where it recounts; nested inside a MACROOSCNUM change there, it runs
// at once. So two threads changing the switches and the count at once never
// wait for each other and end in agreement.
//
// While the calling thread loads a whole sound (a state restore, a preset
// load), the macros write nothing: the sound carries the oscillators' own
// values. They remember the macro values, as if spread, so that later count
// changes do not re-spread them; the load's end writes the count of the
// loaded switches (finishLoad).
class OscillatorMacros
{
public:
    // The mix and gain values a mix or gain spread used.
    struct MixGain
    {
        float first = 0.0f, second = 0.0f;
    };

    OscillatorMacros (QuorvaneAudioProcessor& processor, MessageThreadRequests& requests);

    // Once the processor's listeners exist: the bodies a write off the
    // message thread runs in place.
    void bindListeners (const ParameterListeners& listeners);

    // With apply: switches OSC1ON..OSCcountON on and the rest off, then
    // re-spreads detune, mix and pan (each stops at once while its macro value
    // is unchanged). Always: recounts the switches, writes the count into
    // MACROOSCNUM when it differs, and pushes the switches into the voices.
    // The OSCnON listeners call it with (−1, false), the MACROOSCNUM listener
    // with (its value, true).
    void updateEnabledOscillators (int count, bool apply);

    void applyOscDetuneMacro();
    void applyOscPanSpreadMacro();
    void applyOscMixMacro();
    void applyOscGainMacro();
    void applyOscPulseMacro();

    // Sets the bases of the seven coarse tunings without telling the host and
    // pushes the pitches into the voices; every time it is called.
    void applyOscPitchMacro();

    // MACROOSCSHAPE: every OSCnWAVETYPE to the wave type (truncated).
    void applyOscShapeMacro (float waveType);

    // Reads the seven switches into the processor and counts them (no write).
    void countEnabledOscillators() noexcept;

    // The end of a sound load, on the loading thread (never the audio thread)
    // and outside every listener: writes the count of the loaded switches into
    // MACROOSCNUM where it differs, so the host sees a consistent sound at once.
    void finishLoad();

private:
    static constexpr int numOscillators = 7;

    // A parameter a macro writes, the processor's listener of it, and its bit
    // among the host notices waiting for the message thread.
    struct Target
    {
        juce::RangedAudioParameter* parameter = nullptr;
        AudioParameterConnectableValue* connectable = nullptr;
        TavrinParamListener* listener = nullptr;
        std::uint64_t noticeBit = 0;
    };
    using Targets = std::array<Target, numOscillators>;

    void setTarget (Target& target, float normalisedValue);
    template <typename ValueForStep>
    void spread (Targets& targets, ValueForStep&& valueForStep);
    static void markTargets (const Targets& targets) noexcept;
    static float plainValue (const juce::RangedAudioParameter& parameter) noexcept;
    bool loading() const noexcept;
    void writeOscillatorCount();
    void setGains (float mix, float gain, bool gainAlone);
    void sendHostNotices();

    QuorvaneAudioProcessor& processor;
    MessageThreadRequests& requests;

    Targets onSwitches, waveTypes, fines, pans, gains, shapes, coarses;
    Target oscillatorCount;

    std::atomic<std::uint64_t> pendingNotices { 0 };
    std::uint32_t syncCountRequest = 0, noticeRequest = 0;
};
