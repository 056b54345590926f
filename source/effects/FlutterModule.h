#pragma once

// The flutter effect of an effect slot: a fully wet modulated delay
// (ModulatedDelay) with a total depth over both oscillators, run at half
// level with its feedback limited to a ceiling, for tape-like pitch wobble.
// Effect owns one; the processor pushes the FLUTTER parameters once per block
// through EffectChain::updateFlutter and Effect::process runs it on the
// audio thread.

#include "effects/ModulatedDelay.h"

class FlutterModule final : public ModulatedDelay
{
public:
    // Plain values of the FLUTTER parameters; totalDepth is FLUTTERTOTALDEPTH
    // (0..1), which scales both depths.
    struct Settings : ModulatedDelay::Settings
    {
        Settings() { feedback = -999.0f; }
        float totalDepth = 1.0f;
    };

    FlutterModule();

    // Once per block: stores the settings and runs updateParameters.
    void setParameters (const Settings& newSettings) noexcept;

    // Processes at most two channels in place: the output is the filtered,
    // delayed line, never cut, so it holds no mean its input does not.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // In place of process for a block of silence the slot does not process:
    // the modulation moves on as process would have moved it.
    void skip (int numSamples, int numChannels) noexcept;
};
