#pragma once

#include "parameters/RelaxedAtomic.h"
#include "synth/AdsrEnvelope.h"
#include "synth/ModulationTargetSlot.h"

#include <array>

// The settings of one of a voice's envelopes: its four modulatable times and
// level, and what was last handed to the envelope, so that it is
// re-parameterised only on change. The voice (SynthVoice) hands them over at
// its set-up and at control ticks, on the audio thread.
class VoiceEnvelopeSettings
{
public:
    // The voice-variance offsets of attack, decay, sustain and release,
    // which the processor writes from any thread.
    using Offsets = std::array<RelaxedAtomic<float>, 4>;

    // Set-up: the envelope starts on the "Linear" curve (the first control
    // tick moves it to curveType) and gets the values whether or not they
    // changed; afterwards the cache holds what was sent.
    void prepare (AdsrEnvelope& envelope, const Offsets* offsets, int curveType) noexcept;

    // A control tick: values that changed reach the envelope, and so does a
    // curve type other than the one it reads (also one chosen before the
    // voice was built).
    void update (AdsrEnvelope& envelope, const Offsets* offsets, int curveType) noexcept;

    ModulationTargetSlot attack, decay, sustain, release;

private:
    void refreshCache (const Offsets* offsets, int curveType) noexcept;
    void send (AdsrEnvelope& envelope) const noexcept;

    struct Cache
    {
        float attack = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f, curve = 0.0f;
        bool changed = true;
    };

    Cache cache;
    int appliedCurveType = 1;
};
