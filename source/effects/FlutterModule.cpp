/*
 * Drives the inherited delay line at half level and keeps its modulation moving through skipped
 * blocks.
 */
#include "effects/FlutterModule.h"

FlutterModule::FlutterModule()
    : ModulatedDelay ({ 0.003, true }, -999.0f, 1.0f)
{
}

void FlutterModule::setParameters (const Settings& newSettings) noexcept
{
    applySettings (newSettings, voice.mix, newSettings.totalDepth);
}

void FlutterModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Halved before the feedback limiter, so its ceiling corresponds to twice that level in the
    // output.
    buffer.applyGain (0.5f);
    updateParameters();
    processChannels (buffer);
    // This steps the oscillators again, so skip must make both calls too.
    updateParameters();
    buffer.applyGain (2.0f);
}

void FlutterModule::skip (int numSamples, int numChannels) noexcept
{
    updateParameters();
    skipChannels (numSamples, numChannels);
    updateParameters();
}
