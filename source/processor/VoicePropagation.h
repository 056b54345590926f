#pragma once

#include <array>
#include <atomic>

class QuorvaneAudioProcessor;

// Copies the processor's settings into every voice. The processor holds the
// authoritative values (its destination values are the parameters' own, plus
// the plain fields its listeners store); each voice holds its own copy of
// every per-voice value, which the matrix modulates separately, and plain
// fields its render reads. Voices get the processor's bases, never its final
// values, so modulation of a processor value never reaches the voices; the one
// exception is an oscillator macro's modulation, whose spread the voices play
// in place of the oscillators' bases (ModulatedSpread).
//
// Callers: the parameter listeners (any thread, the audio thread included
// with host automation), the processor's construction, preparation, voice
// rebuilds and settings refresh, the render loop on a tempo change and a
// voice's note-start hook (audio thread). Each walk holds the synthesizer's
// voice-list lock for the whole walk, so a rebuild (which takes it too) never
// deletes a voice under it; no walk takes the matrix mutex, allocates or
// waits for anything else. Every field written is a relaxed atomic or a
// modulatable value's atomic base, so the render sees each whole.
class VoicePropagation
{
public:
    explicit VoicePropagation (QuorvaneAudioProcessor& processor);

    // VnPAN values from their parameters, then every voice's OSCnPAN (clamped
    // to −1..1) and the pan target of voices 1..8. Nothing while a rebuild is pending.
    void updateVoicePans();

    // OSCnCOARSE and OSCnFINE bases. Nothing while a rebuild is pending.
    void updateVoicePitches();

    // Oscillator detune offsets from the variance table × the slop amount, and
    // the voice's SLOP base. Nothing while a rebuild is pending.
    void applyVoiceVariance();

    // OSCnGAIN bases, the seven oscillator switches and the random-phase flags.
    void updateVoiceGains();

    // Cutoff, resonance and envelope variance offsets, the twelve envelope
    // bases and the three envelope curve types.
    void updateVoiceEnvelopes();

    // OSCnSHAPE: the voice's own value and the oscillator's shape amount.
    void updateVoiceShapes();

    void updateVoiceGlide (float scaledToggle, float glide);

    // The three sync multipliers from the sync-multiplier choices (0 outside 0..10).
    void readLfoSyncMultipliers();

    // The LFO retrigger and shared flags of every voice; the only writer of them.
    void updateVoiceLfoFlags();

    // LFO rates (tempo-synced or free), amplitudes, shapes and phases on
    // prepared voices; LFO and envelope switches on every voice.
    void updateVoiceLfos();

    // The quality setting last applied (SYNTHQUALITY, 0..1): every voice's
    // control interval and envelope lookup interval (trunc (500 − 499 q)
    // samples) and its LFOs' smoothing (trunc (1000 − 999 q) samples).
    // Nothing before the setting first changes: voices keep their own rates.
    // Not part of pushAllSettings: the processor gives it to rebuilt voices,
    // and a settings refresh leaves the running LFOs' smoothing alone.
    void updateVoiceControlRates();

    // All of the above but the control rates, for voices that were just built
    // or a whole new sound.
    void pushAllSettings();

private:
    float lfoRate (int lfo) const noexcept;

    QuorvaneAudioProcessor& processor;
    std::array<std::atomic<float>*, 8> voicePanParameters {};
};
