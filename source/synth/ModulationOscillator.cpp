// The drifting and random shape steps of the shared modulation oscillator (LFO
// core, chorus, flutter), its seeding and rate; the periodic shapes step inline
// in the header. Audio thread only, see the header.
#include "synth/ModulationOscillator.h"

#include "synth/OscillatorMath.h"

#include <juce_dsp/juce_dsp.h>
#include <limits>

namespace
{
constexpr std::uint_fast32_t minstdModulus = 2147483647u;

// Drift accumulators restart once they pass their threshold; a step of a whole
// unit or more (a rate above 4/3 of the sample rate) would throw them out of
// range, and a negative step would walk them off without end.
constexpr double maxDriftIncrement = 0.9999;

double triangleOf (double v) noexcept
{
    return static_cast<float> (1.0 - std::abs (2.0 * v - 1.0));
}

double smoothstep (double p) noexcept
{
    return static_cast<float> ((3.0 - 2.0 * p) * p * p);
}

std::uint_fast32_t systemSeed()
{
    try
    {
        std::random_device device;
        return device();
    }
    catch (...)
    {
        return static_cast<std::uint_fast32_t> (juce::Time::currentTimeMillis());
    }
}
} // namespace

ModulationOscillator::ModulationOscillator()
    : gaussianEngine (systemSeed() % minstdModulus)
{
}

void ModulationOscillator::setSampleRate (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const bool usable = std::isfinite (newSampleRate) && newSampleRate > 0.0;
    stepSampleRate = usable ? newSampleRate : std::numeric_limits<double>::infinity();
    cycleIncrementValid = false;
}

void ModulationOscillator::setRandomSeed (juce::int64 seed)
{
    random.setSeed (seed);
    const auto engineSeed = static_cast<std::uint_fast32_t> (static_cast<juce::uint64> (seed) % minstdModulus);
    gaussianEngine.seed (engineSeed);   // the engine itself turns a seed of 0 into 1
    gaussian.reset();
}

void ModulationOscillator::restart() noexcept
{
    phase = 0.0;
    randomValue = previousRandomValue = heldValue = gaussianAverage = 0.0;
    gaussian.reset();
}

void ModulationOscillator::drift (double threshold, double rate) noexcept
{
    randomValue += juce::jlimit (0.0, maxDriftIncrement, stepIncrement (0.75, rate));
    const float u = random.nextFloat();

    if (randomValue > threshold)
    {
        // Restart at a random point below the threshold (one pass always suffices:
        // the factor is negative or small enough for any accumulator that got here).
        const double factor = static_cast<double> (1.0f - u) / 1.1 - static_cast<double> (static_cast<float> (randomValue)) / 1.1;
        do
            randomValue *= factor;
        while (randomValue > threshold);
    }
}

float ModulationOscillator::gaussianDraw()
{
    return gaussian (gaussianEngine);
}

double ModulationOscillator::getNextValueOfOtherShape (int shapeNumber, double rate, double phaseOffset) noexcept
{
    using oscmath::pi;
    using oscmath::twoPi;
    const double shift = 0.25 * phaseOffset;

    switch (shapeNumber)
    {
        case driftSine:
            drift (0.5, rate);
            return sineOut (twoPi * (triangleOf (randomValue) - shift));

        case driftTri:
            drift (1.0, rate);
            return std::abs (triangleOf (randomValue) - shift);

        case driftSquare:
            drift (1.0, rate);
            return (triangleOf (randomValue) - shift >= 0.5) ? 1.0 : 0.0;

        case sampleAndHold:
            for (int cycles = advanceCycles (cycleIncrement (rate)); cycles > 0; --cycles)
                randomValue = random.nextFloat();
            return std::abs (randomValue - shift);

        case sineSampleAndHold:
        {
            for (int cycles = advanceCycles (cycleIncrement (rate)); cycles > 0; --cycles)
            {
                previousRandomValue = randomValue;
                randomValue = random.nextFloat() - 1.0f;
            }
            const double v = static_cast<float> (smoothstep (phase) * (randomValue - previousRandomValue) + previousRandomValue);
            return sineOut (twoPi * (v - shift));
        }

        case normalSampleAndHold:
        {
            phase += cycleIncrement (rate);
            const bool cycleStarted = phase >= 1.0;
            phase = oscmath::wrapPhase (phase, 1.0);
            if (cycleStarted)
            {
                gaussianAverage = 0.5 * gaussianDraw() + 0.5 * gaussianAverage;
                heldValue = gaussianAverage;
            }
            return (heldValue + 1.0) * sineOut (pi * phase);
        }

        case cauchySampleAndHold:
        {
            for (int cycles = advanceCycles (stepIncrement (2.0, rate)); cycles > 0; --cycles)
            {
                previousRandomValue = randomValue;
                randomValue = gaussianDraw();
            }
            const double v = static_cast<float> (smoothstep (phase) * (randomValue - previousRandomValue) + previousRandomValue);
            return sineOut (twoPi * (v - shift));
        }

        case sineSpeedVar:
        {
            if (phase >= 1.0)
            {
                gaussianAverage = 0.5 * gaussianDraw() + 0.5 * gaussianAverage;
                const double speed = 30.0 * gaussianAverage + 1.0;
                heldValue = speed > 0.0 ? speed : 0.01;
                phase -= 1.0;
            }
            // The phase is wrapped at the start of the next call, so one cycle may end
            // a little above 1; only a step of a whole cycle or more is folded here.
            phase += stepIncrement (heldValue + 1.0, rate);
            if (! (phase >= 0.0 && phase < 2.0))
                phase = (phase >= 2.0 ? 1.0 : 0.0) + oscmath::reducePhase (phase, 1.0);
            return sineOut (pi * phase);
        }

        default:
            return rate;
    }
}
