#include "effects/SaturationModule.h"

namespace
{
    constexpr float smallestAmount = 0.1f;
}

SaturationModule::SaturationModule()
    : preEmphasis (juce::dsp::IIR::Coefficients<float>::makePeakFilter (initialDesignRate, 250.0f, 0.1f, 1.0f)),
      postEmphasis (juce::dsp::IIR::Coefficients<float>::makePeakFilter (initialDesignRate, 250.0f, 0.1f, 1.0f))
{
}

void SaturationModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The emphasis band sits at SATFREQ at every rate: a new rate designs it anew
    // at the next setParameters.
    if (spec.sampleRate != designRate)
    {
        designRate = spec.sampleRate;
        designedFrequency = -1.0f;
    }

    preparedChannels = (int) spec.numChannels;
    dry.setSize (preparedChannels, (int) spec.maximumBlockSize);

    shaper.prepareToPlay (spec.sampleRate, (int) spec.maximumBlockSize, preparedChannels);
    shaper.updateParameters (WaveshaperData::hyperbolicTangent, 1.0f, 1.0f, 1.0f, 1.0f);
    inputGain = 0.5f;
    outputGain = 0.5f;

    preEmphasis.prepare (spec);
    postEmphasis.prepare (spec);
}

void SaturationModule::setParameters (const Settings& settings) noexcept
{
    const auto amount = juce::jmax (settings.amount, smallestAmount);

    inputGain = settings.input;
    outputGain = settings.output;
    shaper.updateParameters (settings.type, settings.input, settings.output, amount, settings.dryWet);
    dryWet = settings.dryWet;

    // The shared coefficient objects are rewritten in place (no allocation), and
    // only when the band really changed.
    if (settings.frequency != designedFrequency || settings.q != designedQ || amount != designedAmount)
    {
        using Array = juce::dsp::IIR::ArrayCoefficients<float>;
        // (a band above the Nyquist frequency, possible only at very low rates,
        // is designed just below it)
        const auto frequency = juce::jmin (settings.frequency, (float) (0.49 * designRate));
        *preEmphasis.state = Array::makePeakFilter (designRate, frequency, settings.q, amount);
        *postEmphasis.state = Array::makePeakFilter (designRate, frequency, settings.q, 1.0f / amount);
        designedFrequency = settings.frequency;
        designedQ = settings.q;
        designedAmount = amount;
    }
}

void SaturationModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const auto chunkLength = dry.getNumSamples();

    if (numChannels <= 0 || chunkLength <= 0)
        return;

    dryWet = juce::jlimit (0.0f, 1.0f, dryWet);

    // Blocks longer than prepared run in chunks, so the dry copy never grows here.
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) buffer.getNumSamples());

    for (int start = 0; start < buffer.getNumSamples(); start += chunkLength)
        processChunk (whole.getSubBlock ((size_t) start, (size_t) juce::jmin (chunkLength, buffer.getNumSamples() - start)));
}

void SaturationModule::processChunk (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numChannels = (int) block.getNumChannels();
    const auto numSamples = (int) block.getNumSamples();

    for (int c = 0; c < numChannels; ++c)
        dry.copyFrom (c, 0, block.getChannelPointer ((size_t) c), numSamples);

    preEmphasis.process (juce::dsp::ProcessContextReplacing<float> (block));
    block.multiplyBy (inputGain * shaper.getGainIn());

    for (int c = 0; c < numChannels; ++c)
        shaper.shape (block.getChannelPointer ((size_t) c), numSamples);

    block.multiplyBy (shaper.getGainOut() * outputGain);
    postEmphasis.process (juce::dsp::ProcessContextReplacing<float> (block));

    const auto wet = dryWet;
    const auto dryShare = 1.0f - wet;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = block.getChannelPointer ((size_t) c);
        const auto* in = dry.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
            out[i] = dryShare * in[i] + wet * out[i];
    }
}

void SaturationModule::reset() noexcept
{
    preEmphasis.reset();
    postEmphasis.reset();
}
