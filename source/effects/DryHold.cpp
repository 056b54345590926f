/*
 * Adds a falling share of the input to an effect's output, from start until the share reaches 0.
 * Per sample, apply updates running power measures of the raw output and input, predicts the level
 * one step lower, and steps down only if that is loud enough or time is up. prepare sets the step
 * sizes and leaves the hold off.
 */
#include "effects/DryHold.h"

#include <algorithm>
#include <cmath>

void DryHold::prepare (double sampleRate) noexcept
{
    const auto rate = std::max (1.0, sampleRate);
    // At 44.1 kHz the memory is 441 samples, so each new sample weighs about 0.0023; expm1 keeps
    // precision for so small an exponent.
    measureShare = -std::expm1 (-1.0 / (measureSeconds * rate));
    fallStep = (float) (1.0 / std::max (1.0, fallSeconds * rate));
    stop();
}

void DryHold::start() noexcept
{
    held = 1.0f;
    samplesHeld = 0;
    measures = {};
}

void DryHold::apply (juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int numSamples,
                     float missingShare, juce::int64 holdAtMost) noexcept
{
    if (! isHolding())
        return;

    const int channels = std::min ({ maxChannels, output.getNumChannels(), input.getNumChannels() });
    numSamples = std::min ({ numSamples, output.getNumSamples(), input.getNumSamples() });
    const double missing = std::isfinite (missingShare) ? juce::jlimit (0.0f, 1.0f, missingShare) : 0.0;

    for (int i = 0; i < numSamples && isHolding(); ++i)
    {
        for (int c = 0; c < channels; ++c)
        {
            auto& m = measures[(size_t) c];
            const double x = input.getSample (c, i), y = output.getSample (c, i);
            m.input += measureShare * (x * x - m.input);
            m.output += measureShare * (y * y - m.output);
            m.product += measureShare * (x * y - m.product);
        }

        // The output with a step less held, (y + h·x)² with h the share
        // then added, against the input alone.
        const float next = std::max (0.0f, held - fallStep);
        const double added = (double) next * missing;
        bool loudEnough = true;
        for (int c = 0; c < channels; ++c)
        {
            const auto& m = measures[(size_t) c];
            // With input and output power both 1 and added 0.5, an in-phase output (product 1)
            // gives 1 + 1 + 0.25 = 2.25 and passes; an unrelated one (product 0) gives 1.25 and
            // waits. Silence passes, as 0 >= 0.
            loudEnough = loudEnough && m.output + 2.0 * added * m.product + added * added * m.input >= outputOverInput * m.input;
        }

        if (loudEnough || samplesHeld >= holdAtMost)
            held = next;
        ++samplesHeld;

        const auto gain = (float) (held * missing);
        for (int c = 0; c < channels; ++c)
            output.getWritePointer (c)[i] += gain * input.getSample (c, i);
    }

    // A non-finite sample would leave its measures non-finite for good, and
    // the hold waiting for its time limit.
    for (auto& m : measures)
        if (! (std::isfinite (m.input) && std::isfinite (m.output) && std::isfinite (m.product)))
            m = {};
}
