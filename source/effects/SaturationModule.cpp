/*
 * Distorts a buffer in place and blends the result with the untouched signal. Each chunk is copied
 * aside, passes a peak filter, a gain, the waveshaper, another gain and a second peak filter with
 * the reciprocal band gain, and is then mixed with its copy. prepare sizes that copy and sets the
 * channel count, so process returns at once until it has run; setParameters then supplies gains,
 * curve and filter designs. Settings and the record of the last design live together in voice,
 * while the filters' states run on from chunk to chunk.
 */
#include "effects/SaturationModule.h"

#include "effects/WritablePages.h"

#include <xmmintrin.h>

namespace
{
    // Keeps the reciprocal band gain finite: an amount of 0 becomes 0.1, so the second filter's
    // gain is at most 1 / 0.1 = 10.
    constexpr float smallestAmount = 0.1f;

    // numChannels (1 or 2) channels' second-order steps in the lanes of a
    // register, each lane exactly the framework's transposed direct form.
    template <int numChannels>
    void runPeakFilter (const float* c, float* const* channels, int numSamples, float* v1Of, float* v2Of) noexcept
    {
        // The order is b0, b1, b2, a1, a2, already divided by a0, which is why there are five
        // values and no division in the loop.
        const auto b0 = _mm_set1_ps (c[0]), b1 = _mm_set1_ps (c[1]), b2 = _mm_set1_ps (c[2]);
        const auto a1 = _mm_set1_ps (c[3]), a2 = _mm_set1_ps (c[4]);
        auto v1 = _mm_setr_ps (v1Of[0], numChannels > 1 ? v1Of[1] : 0.0f, 0.0f, 0.0f);
        auto v2 = _mm_setr_ps (v2Of[0], numChannels > 1 ? v2Of[1] : 0.0f, 0.0f, 0.0f);
        auto* first = channels[0];
        // With one channel this is the same pointer as first, so the null second entry is never
        // touched.
        auto* second = channels[numChannels - 1];

        for (int i = 0; i < numSamples; ++i)
        {
            const auto input = _mm_setr_ps (first[i], numChannels > 1 ? second[i] : 0.0f, 0.0f, 0.0f);
            const auto output = _mm_add_ps (_mm_mul_ps (input, b0), v1);
            first[i] = _mm_cvtss_f32 (output);
            if constexpr (numChannels > 1)
                second[i] = _mm_cvtss_f32 (_mm_shuffle_ps (output, output, 1));

            // v1 has to be updated first, as it takes the v2 of the previous sample; swapping the
            // two lines would change the filter.
            v1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (input, b1), _mm_mul_ps (output, a1)), v2);
            v2 = _mm_sub_ps (_mm_mul_ps (input, b2), _mm_mul_ps (output, a2));
        }

        float lanes1[4], lanes2[4];
        _mm_storeu_ps (lanes1, v1);
        _mm_storeu_ps (lanes2, v2);
        for (int k = 0; k < numChannels; ++k)
        {
            // A decaying tail is cut to exact zero between calls, so that silence doesn't leave
            // the recursion working on denormal numbers.
            juce::dsp::util::snapToZero (lanes1[k]);
            juce::dsp::util::snapToZero (lanes2[k]);
            v1Of[k] = lanes1[k];
            v2Of[k] = lanes2[k];
        }
    }
}

// Takes the channels two at a time: three channels run as the pair 0 and 1, then channel 2 alone.
// The states are worked on in local arrays and written back afterwards, so consecutive calls
// continue one filter without a seam.
void SaturationModule::PeakFilter::process (juce::dsp::AudioBlock<float> block) noexcept
{
    // (a peak filter's coefficients are always of the second order)
    jassert (coefficients.getFilterOrder() == 2);
    const auto* c = coefficients.getRawCoefficients();
    const auto numChannels = juce::jmin ((int) block.getNumChannels(), (int) states.size());
    const auto numSamples = (int) block.getNumSamples();

    for (int ch = 0; ch < numChannels; ch += 2)
    {
        float* channels[] = { block.getChannelPointer ((size_t) ch), ch + 1 < numChannels ? block.getChannelPointer ((size_t) ch + 1) : nullptr };
        float v1[] = { states[(size_t) ch].v1, ch + 1 < numChannels ? states[(size_t) ch + 1].v1 : 0.0f };
        float v2[] = { states[(size_t) ch].v2, ch + 1 < numChannels ? states[(size_t) ch + 1].v2 : 0.0f };

        if (ch + 1 < numChannels)
            runPeakFilter<2> (c, channels, numSamples, v1, v2);
        else
            runPeakFilter<1> (c, channels, numSamples, v1, v2);

        for (int k = 0; k < 2 && ch + k < numChannels; ++k)
            states[(size_t) (ch + k)] = { v1[k], v2[k] };
    }
}

// A band gain of 1 makes numerator and denominator equal, so both filters pass the signal
// unchanged until a real design arrives. It also gives the coefficient arrays their second-order
// size from the start.
SaturationModule::SaturationModule()
    : preEmphasis (juce::dsp::IIR::Coefficients<float>::makePeakFilter (initialDesignRate, 250.0f, 0.1f, 1.0f)),
      postEmphasis (juce::dsp::IIR::Coefficients<float>::makePeakFilter (initialDesignRate, 250.0f, 0.1f, 1.0f))
{
}

void SaturationModule::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The emphasis band sits at SATFREQ at every rate: a new rate designs it anew
    // at the next setParameters.
    if (spec.sampleRate != voice.designRate)
    {
        voice.designRate = spec.sampleRate;
        // No real band frequency equals -1, so the comparison in setParameters is bound to fail
        // once and redesign both filters.
        voice.designedFrequency = -1.0f;
    }

    preparedChannels = (int) spec.numChannels;
    dry.setSize (preparedChannels, (int) spec.maximumBlockSize);

    voice.shaper.prepareToPlay (spec.sampleRate, (int) spec.maximumBlockSize, preparedChannels);
    voice.shaper.updateParameters (WaveshaperData::hyperbolicTangent, 1.0f, 1.0f, 1.0f, 1.0f);
    // These gains are reset even when the rate stays the same, so setParameters has to follow a
    // preparation before the user's levels apply again.
    voice.inputGain = 0.5f;
    voice.outputGain = 0.5f;

    preEmphasis.prepare (preparedChannels);
    postEmphasis.prepare (preparedChannels);
}

void SaturationModule::setParameters (const Settings& settings) noexcept
{
    const auto amount = juce::jmax (settings.amount, smallestAmount);

    voice.inputGain = settings.input;
    voice.outputGain = settings.output;
    voice.shaper.updateParameters (settings.type, settings.input, settings.output, amount, settings.dryWet);
    voice.dryWet = settings.dryWet;

    // The coefficients are rewritten in place (no allocation), and only when
    // the band really changed.
    if (settings.frequency != voice.designedFrequency || settings.q != voice.designedQ || amount != voice.designedAmount)
    {
        using Array = juce::dsp::IIR::ArrayCoefficients<float>;
        // (a band above the Nyquist frequency, possible only at very low rates,
        // is designed just below it)
        const auto frequency = juce::jmin (settings.frequency, (float) (0.49 * voice.designRate));
        preEmphasis.coefficients = Array::makePeakFilter (voice.designRate, frequency, settings.q, amount);
        // Same band and q with the inverse gain: an amount of 4 raises the band fourfold before
        // the shaper and divides it by 4 after. Without distortion in between the two filters
        // would cancel.
        postEmphasis.coefficients = Array::makePeakFilter (voice.designRate, frequency, settings.q, 1.0f / amount);
        // The requested frequency is remembered, not the limited one; otherwise a band above the
        // limit would differ at every call and be redesigned each time.
        voice.designedFrequency = settings.frequency;
        voice.designedQ = settings.q;
        voice.designedAmount = amount;
    }
}

void SaturationModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    const auto chunkLength = dry.getNumSamples();

    // A chunk length of 0 would also keep the loop below from advancing.
    if (numChannels <= 0 || chunkLength <= 0)
        return;

    voice.dryWet = juce::jlimit (0.0f, 1.0f, voice.dryWet);

    // Blocks longer than prepared run in chunks, so the dry copy never grows here.
    juce::dsp::AudioBlock<float> whole (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) buffer.getNumSamples());

    // Prepared for 512 samples, a block of 1200 runs as 512, 512 and 176.
    for (int start = 0; start < buffer.getNumSamples(); start += chunkLength)
        processChunk (whole.getSubBlock ((size_t) start, (size_t) juce::jmin (chunkLength, buffer.getNumSamples() - start)));
}

void SaturationModule::processChunk (juce::dsp::AudioBlock<float> block) noexcept
{
    const auto numChannels = (int) block.getNumChannels();
    const auto numSamples = (int) block.getNumSamples();

    // The copy must be taken before the first filter, which overwrites the block.
    for (int c = 0; c < numChannels; ++c)
        dry.copyFrom (c, 0, block.getChannelPointer ((size_t) c), numSamples);

    preEmphasis.process (block);
    block.multiplyBy (voice.inputGain * voice.shaper.getGainIn());

    for (int c = 0; c < numChannels; ++c)
        voice.shaper.shape (block.getChannelPointer ((size_t) c), numSamples);

    block.multiplyBy (voice.shaper.getGainOut() * voice.outputGain);
    postEmphasis.process (block);

    const auto wet = voice.dryWet;
    // The shares add up to 1 because process has limited dryWet to 0..1: at 0.25 the output is
    // 0.75 dry plus 0.25 shaped.
    const auto dryShare = 1.0f - wet;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = block.getChannelPointer ((size_t) c);
        const auto* in = dry.getReadPointer (c);

        for (int i = 0; i < numSamples; ++i)
            out[i] = dryShare * in[i] + wet * out[i];
    }
}

// The dry copy needs no clearing, since each chunk overwrites the part it later reads.
void SaturationModule::reset() noexcept
{
    preEmphasis.reset();
    postEmphasis.reset();
}

void SaturationModule::takeVoiceOf (const SaturationModule& other) noexcept
{
    // (the coefficients element by element: assigning their arrays would allocate)
    for (auto [into, from] : { std::pair { &preEmphasis, &other.preEmphasis }, std::pair { &postEmphasis, &other.postEmphasis } })
    {
        auto& to = into->coefficients.coefficients;
        const auto& source = from->coefficients.coefficients;
        jassert (to.size() == source.size());
        for (int k = 0; k < juce::jmin (to.size(), source.size()); ++k)
            to.getReference (k) = source[k];
    }
    // The voice carries the record of the last design, so it must travel with the coefficients
    // copied above: with equal settings the next setParameters skips the redesign and relies on
    // them. The filters' states are not taken over.
    voice = other.voice;
}

void SaturationModule::prefaultForWriting() const noexcept
{
    // processChunk writes the dry copy on each call, so its pages are prepared along with the
    // filters' memory.
    for (int c = 0; c < dry.getNumChannels(); ++c)
        writablepages::prefault (dry.getReadPointer (c), (size_t) dry.getNumSamples() * sizeof (float));

    // (a slot taking another's voice writes the emphasis designs, which live
    // on the heap apart from the slot)
    for (const auto* filter : { &preEmphasis, &postEmphasis })
    {
        const auto& coefficients = filter->coefficients.coefficients;
        writablepages::prefault (coefficients.begin(), (size_t) coefficients.size() * sizeof (float));
        writablepages::prefault (filter->states.data(), filter->states.size() * sizeof (PeakFilter::State));
    }
}
