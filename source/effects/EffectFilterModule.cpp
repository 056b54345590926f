#include "effects/EffectFilterModule.h"

#include "effects/EffectMath.h"
#include "parameters/FloatCompare.h"
#include <cmath>

void EffectFilterModule::prepare (double sampleRate, int maximumBlockSize)
{
    preparedRate = sampleRate;
    preparedBlockSize = maximumBlockSize;
    bank.prepare (maximumBlockSize, sampleRate);
    cutoff.reset ((int) std::floor (sampleRate * 0.0001));
    cutoff.setCurrentAndTargetValue (cutoff.getTargetValue());
}

void EffectFilterModule::setParameters (const Settings& settings) noexcept
{
    for (auto [target, value] : { std::pair { &applied.frequency, settings.frequency },
                                  std::pair { &applied.resonance, settings.resonance },
                                  std::pair { &applied.mix, settings.mix },
                                  std::pair { &applied.overdrive, settings.overdrive } })
        assignIfFinite (*target, value);

    applied.type = settings.type;

    setSmoothedTarget (cutoff, applied.frequency);
    cutoff.getNextValue();
    setBankParameters();
}

void EffectFilterModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! bank.isPrepared())
        return;

    buffer.applyGain (inputGainFactor);

    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    // A stereo block is the bank's left and right filter over the block with
    // its settings held: the same samples as asking for each in turn, with
    // one choice of model for the block and the pair side by side.
    if (numChannels == 2)
    {
        bank.processStereoRun (channels[0], channels[1], buffer.getNumSamples());
        return;
    }

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = (float) bank.processSample (c, (double) channels[c][i]);
}

void EffectFilterModule::reset() noexcept
{
    // Preparing the bank again only clears and re-rates its filters (no
    // allocation), leaving it as a newly prepared one; the slot's next block
    // gives it the current settings at once (takeSettingsAtOnce), as it does
    // after a preparation.
    if (! bank.isPrepared())
        return;

    bank.prepare (preparedBlockSize, preparedRate);
}

void EffectFilterModule::takeVoiceOf (const EffectFilterModule& other) noexcept
{
    applied = other.applied;
    cutoff = other.cutoff;
    if (bank.isPrepared())
        setBankParameters();
}

void EffectFilterModule::takeSettingsAtOnce() noexcept
{
    cutoff.setCurrentAndTargetValue (applied.frequency);
    if (bank.isPrepared())
        setBankParameters();
}

void EffectFilterModule::setBankParameters() noexcept
{
    bank.setParameters (applied.type, cutoffModulation, cutoff.getCurrentValue(), applied.resonance, applied.mix, applied.overdrive);
}

