// The voice oscillator's generators; see the header for its owners and threads.
#include "synth/OscManager.h"

#include "synth/OscillatorMath.h"

#include <array>
#include <cstdlib>
#include <ctime>

namespace
{
using oscmath::pi;
using oscmath::twoPi;
using oscmath::polyBlep;

// 1 / 2π with 2π taken in single precision: the normalised phase the edge
// corrections see.
constexpr double reciprocalTwoPi = 0.15915493866300567;

// Generator numbers (the "OFF" entry points at 8, which outputs nothing).
enum Generator : int { sineGen = 0, sawGen, variableSineGen, triangleGen, squareGen, pulseGen, noiseGen, sawSquareGen };

constexpr std::array<int, OscManager::numWaveTypes> waveTypeToShape {
    8,                 // "OFF"
    sineGen,           // "Sine"
    sawGen,            // "Saw"
    variableSineGen,   // "Variable-Sine"
    triangleGen,       // "Triangle"
    squareGen,         // "Square"
    pulseGen,          // "Pulsewidth"
    sawSquareGen,      // "Saw-Square"
    noiseGen,          // "Noise"
};

constexpr double minWidth = 0.01;
constexpr double maxWidth = 0.99;

double frac (double x) noexcept
{
    return x - std::floor (x);
}
} // namespace

OscManager::OscManager()
{
    std::srand (static_cast<unsigned> (std::time (nullptr)));
}

double OscManager::incrementFor (double hz) const noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return 0.0;

    const double increment = (hz + hz) * pi / sampleRate;
    return std::isfinite (increment) ? increment : 0.0;
}

void OscManager::prepareToPlay (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    phaseIncrement = incrementFor (frequency);
}

void OscManager::setFrequency (double hz) noexcept
{
    if (! std::isfinite (hz))
        return;

    frequency = hz;
    phaseIncrement = incrementFor (hz);
}

void OscManager::setWaveType (int newWaveType) noexcept
{
    waveType.store (newWaveType, std::memory_order_relaxed);
    if (newWaveType >= 0 && newWaveType < numWaveTypes)
        shape.store (waveTypeToShape[static_cast<size_t> (newWaveType)], std::memory_order_relaxed);
}

void OscManager::setShapeAmount (double newAmount) noexcept
{
    if (! std::isfinite (newAmount))
        return;

    // Whether the split point follows is decided by the generator selected now, not
    // by the one selected when the audio thread takes the amount over.
    if (shape.load (std::memory_order_relaxed) == variableSineGen)
        pendingSkew.post (0.3 + newAmount * (0.7 - 0.3));
    pendingShapeAmount.post (newAmount);
}

void OscManager::resetPhase() noexcept
{
    phase = randomPhase.load (std::memory_order_relaxed)
                ? static_cast<double> (static_cast<float> (std::rand()) / 346368350.0f)
                : 0.0;
}

void OscManager::takePendingShapeAmount() noexcept
{
    if (double amount; pendingShapeAmount.take (amount))
    {
        shapeAmount = amount;
        pwmPending = true;
    }
    if (double newSkew; pendingSkew.take (newSkew))
        skew = newSkew;
}

// A pulse that is high for the first `width` of the cycle, with its rise at phase 0
// and its fall softened; `shiftedPhase` is the normalised phase measured from the
// fall. The naive step is placed on the same normalised phase t as the corrections:
// t runs a hair (about 3e-8) slow against the phase in radians, and a step decided
// in radians put a sample that lands in that sliver just past the edge on the wrong
// side of its correction, a one-sample spike of full height. Every other sample is
// the same either way.
double OscManager::bandLimitedPulse (double width, double shiftedPhase, double t, double dt) noexcept
{
    const double naive = t < width ? 1.0 : -1.0;
    return naive + polyBlep (t, dt) - polyBlep (frac (shiftedPhase), dt);
}

double OscManager::sawValue (double t, double dt) noexcept
{
    return -((2.0 * t - 1.0) - polyBlep (t, dt));
}

double OscManager::squareValue (double t, double dt) noexcept
{
    return bandLimitedPulse (0.5, t + 0.5, t, dt);
}

double OscManager::variableSineValue() const noexcept
{
    const double split = skew * twoPi;
    if (phase < split)
    {
        const double u = phase / split;
        return 1.0 - 2.0 * (3.0 - 2.0 * u) * (u * u);
    }
    const double u = (phase - split) / ((1.0 - skew) * twoPi);
    return 2.0 * (3.0 - 2.0 * u) * (u * u) - 1.0;
}

double OscManager::triangleValue (double t, double dt) noexcept
{
    shapeAmount = juce::jlimit (minWidth, maxWidth, shapeAmount);
    const double width = shapeAmount;
    const double pulse = bandLimitedPulse (width, t + 1.0 - width, t, dt);
    const double gain = juce::jlimit (0.0, 1.0, phaseIncrement);
    const double y = gain * pulse + (1.0 - gain) * integrator;
    integrator = y;
    return y;
}

double OscManager::pulseValue (double t, double dt) noexcept
{
    // A new width sounds at once, unclamped, and is clamped to 0.01 … 0.99 at the
    // first sample at or past its falling edge, so a change never cuts a cycle short.
    const double clamped = juce::jlimit (minWidth, maxWidth, shapeAmount);
    if (! pwmPending)
    {
        shapeAmount = static_cast<float> (clamped);
    }
    else
    {
        const double edge = twoPi * shapeAmount;
        if (edge > 0.0 && phase >= edge)
        {
            shapeAmount = static_cast<float> (clamped);
            pwmPending = false;
        }
    }
    const double width = shapeAmount;
    return bandLimitedPulse (width, t + 1.0 - width, t, dt);
}

double OscManager::noiseValue() noexcept
{
    const float white = 2.0f * random.nextFloat() - 1.0f;
    double walk = integrator + white;
    if (walk > 32.0 || walk < -32.0)
        walk = walk - white;
    walk = walk * static_cast<double> (0.998f);
    integrator = walk;
    return walk * 0.0625 * shapeAmount + (1.0 - shapeAmount) * white;
}

float OscManager::getNextSample() noexcept
{
    takePendingShapeAmount();

    const double t = phase * reciprocalTwoPi;
    const double dt = phaseIncrement * reciprocalTwoPi;
    double y = 0.0;

    switch (shape.load (std::memory_order_relaxed))
    {
        case sineGen:         y = std::sin (phase); break;
        case sawGen:          y = sawValue (t, dt); break;
        case variableSineGen: y = variableSineValue(); break;
        case triangleGen:     y = triangleValue (t, dt); break;
        case squareGen:       y = squareValue (t, dt); break;
        case pulseGen:        y = pulseValue (t, dt); break;
        case noiseGen:        y = noiseValue(); break;
        case sawSquareGen:    y = squareValue (t, dt) * shapeAmount + (1.0 - shapeAmount) * sawValue (t, dt); break;
        default:              break;
    }

    phase = oscmath::wrapPhase (phase + phaseIncrement, twoPi);
    return static_cast<float> (y * 0.5);
}
