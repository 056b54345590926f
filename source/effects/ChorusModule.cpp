/*
 * Hands the chorus settings to the ModulatedDelay base, whose channel loops do the work; a block
 * goes through either process or skip.
 */
#include "effects/ChorusModule.h"

ChorusModule::ChorusModule()
    : ModulatedDelay ({ 0.0031415926535897933, false }, -90.0f, 0.5f)
{
}

void ChorusModule::setParameters (const Settings& newSettings) noexcept
{
    applySettings (newSettings, newSettings.mix, voice.totalDepth);
}

void ChorusModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    updateParameters();
    processChannels (buffer);
}

void ChorusModule::skip (int numSamples, int numChannels) noexcept
{
    // Comes first as in process, so that sound returning after skipped blocks finds the modulation
    // where processing would have left it.
    updateParameters();
    skipChannels (numSamples, numChannels);
}
