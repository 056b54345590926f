#include "processor/OutputStage.h"

#include "parameters/FloatCompare.h"

#include <cmath>

float OutputStage::gainForParameter (float v) noexcept
{
    return 1.0f - std::pow (1.0f - v, 0.2f);
}

float OutputStage::softLimit (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;

    const float magnitude = std::abs (x);
    if (magnitude <= limitThreshold)
        return x;

    const float limited = limitThreshold + limitRange * std::tanh ((magnitude - limitThreshold) / limitRange);
    return x < 0.0f ? -limited : limited;
}

void OutputStage::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    outputGainStage.prepare ({ sampleRate, (juce::uint32) std::max (1, maximumBlockSize), (juce::uint32) std::max (1, numChannels) });
    outputGainStage.setRampDurationSeconds (0.001);

    float target = outputGainSmoother.getTargetValue();
    pendingGainTarget.take (target);
    outputGainSmoother.reset ((int) std::floor (0.0001 * sampleRate));
    outputGainSmoother.setCurrentAndTargetValue (target);
}

void OutputStage::startFromSilence() noexcept
{
    // Left where the last render had it, the gain would start the next
    // render at its old value, where a new instance fades in from nothing.
    outputGainStage.setGainLinear (0.0f);
    outputGainStage.reset();
    lastOutputGain = 0.0f;
}

void OutputStage::applyGain (juce::AudioBuffer<float>& buffer) noexcept
{
    if (float target = 0.0f; pendingGainTarget.take (target))
        setSmoothedTarget (outputGainSmoother, target);

    const float gain = outputGainSmoother.getNextValue();
    if (! approximatelyEqual (gain, lastOutputGain))
    {
        outputGainStage.setGainLinear (gain);
        lastOutputGain = gain;
    }

    juce::dsp::AudioBlock<float> block (buffer);
    outputGainStage.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void OutputStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return;

    applyGain (buffer);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = softLimit (samples[i]);
    }
}
