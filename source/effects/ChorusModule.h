#pragma once

// The chorus effect of an effect slot: a modulated delay (ModulatedDelay) whose
// wet share is the chorus mix. Effect owns one; the processor pushes the
// CHORUS parameters once per block through EffectChain::updateChorus and
// Effect::process runs it on the audio thread.

#include "effects/ModulatedDelay.h"

class ChorusModule final : public ModulatedDelay
{
public:
    // Plain values of the CHORUS parameters; mix is CHORUSMIX (0..1).
    struct Settings : ModulatedDelay::Settings
    {
        float mix = 0.5f;
    };

    ChorusModule();

    // Once per block: stores the settings and runs updateParameters.
    void setParameters (const Settings& newSettings) noexcept;

    // Processes channels 0 and 1 in place (a mono block: channel 0 only).
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // In place of process for a block of silence the slot does not process:
    // the modulation moves on as process would have moved it.
    void skip (int numSamples, int numChannels) noexcept;
};
