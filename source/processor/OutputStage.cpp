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

    outputHistoryLeft.prepare();
    outputHistoryRight.prepare();
}

void OutputStage::startDeclick (bool fadeInFromZero) noexcept
{
    if (fadeInFromZero)
        fadeInGain = 0.0f;
    declickActive = true;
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

bool OutputStage::process (juce::AudioBuffer<float>& buffer, bool offline) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (numChannels == 0 || numSamples == 0)
        return false;

    applyGain (buffer);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = softLimit (samples[i]);
    }

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (std::min (1, numChannels - 1));
    for (int i = 0; i < numSamples; ++i)
    {
        outputHistoryLeft.write (left[i]);
        outputHistoryRight.write (right[i]);
    }

    if (declickActive)
        return declick (buffer, offline);
    return true;
}

bool OutputStage::declick (juce::AudioBuffer<float>& buffer, bool offline) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (declickLevel > 0.0f)
    {
        // One pass per channel, each writing both channels from the history.
        auto* left = buffer.getWritePointer (0);
        auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
        for (int pass = 0; pass < numChannels; ++pass)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                declickLevel -= declickStep;
                left[i] = outputHistoryLeft.read() * declickLevel;
                if (right != nullptr)
                    right[i] = outputHistoryRight.read() * declickLevel;
            }
        }
        return false;
    }

    if (clearedBlockCount < clearedBlockLimit && ! offline)
    {
        buffer.clear();
        clearedBlockCount = clearedBlockCount + 1;
        return false;
    }

    const float gain = fadeInGain;
    buffer.applyGain (gain);
    fadeInGain = gain + fadeInStep;

    if (fadeInGain >= 1.0f)
    {
        declickActive = false;
        clearedBlockCount = 0;
        declickLevel = 1.0f;
        fadeInGain = 0.0f;
    }
    return true;
}
