// The voice oscillator's set-up, settings and start phase; its per-sample
// generators are inline in the header, which also says who calls what on which thread.
#include "synth/OscManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace
{
using oscmath::pi;

// The seed juce::Random holds after `steps` more draws (any count, negative
// ones too: the generator's period is 2^48): its linear congruential step
// x -> a x + c (mod 2^48) composed with itself by squaring.
juce::int64 seedAfterDraws (juce::int64 seed, juce::int64 steps) noexcept
{
    constexpr std::uint64_t mask = 0xffffffffffffull;
    auto remaining = (std::uint64_t) steps & mask;
    std::uint64_t a = 0x5deece66dull, c = 11, x = (std::uint64_t) seed & mask;
    while (remaining != 0)
    {
        if ((remaining & 1) != 0)
            x = (a * x + c) & mask;
        c = (a * c + c) & mask;
        a = (a * a) & mask;
        remaining >>= 1;
    }
    return (juce::int64) x;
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
    catchUp();
    sampleRate = newSampleRate;
    phaseIncrement = incrementFor (frequency);
}

void OscManager::setFrequency (double hz) noexcept
{
    if (! std::isfinite (hz))
        return;

    if (samplesToCatchUp != 0 && hz != frequency)
        catchUp();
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

void OscManager::catchUp() noexcept
{
    const auto numSamples = samplesToCatchUp;
    samplesToCatchUp = 0;
    if (numSamples <= 0)
        return;

    takePendingShapeAmount();
    const int generator = shape.load (std::memory_order_relaxed);
    const double travelled = (double) numSamples * phaseIncrement;

    if (generator == pulseGen)
    {
        // The width settles at its falling edge, or at once when none is pending.
        const double edge = oscmath::twoPi * shapeAmount;
        if (! pwmPending || travelled >= oscmath::twoPi || (phase < edge && phase + travelled >= edge))
        {
            shapeAmount = static_cast<float> (juce::jlimit (minWidth, maxWidth, shapeAmount));
            pwmPending = false;
        }
    }
    else if (generator == triangleGen)
    {
        shapeAmount = juce::jlimit (minWidth, maxWidth, shapeAmount);
    }

    if (generator == noiseGen)
        random.setSeed (seedAfterDraws (random.getSeed(), numSamples));

    phase = oscmath::wrapPhase (phase + travelled, oscmath::twoPi);

    // The triangle's integrator forgets at its gain per sample (the increment):
    // 18 / gain samples bring what it held below a millionth of a millionth.
    if (generator == triangleGen)
    {
        const double memory = phaseIncrement > 0.0 ? std::ceil (18.0 / std::min (1.0, phaseIncrement)) : (double) warmUpSamples;
        const auto length = (juce::int64) std::min ({ (double) numSamples, memory, (double) warmUpSamples });
        warmUpTriangle ((int) length, length < numSamples);
    }
}

void OscManager::warmUpTriangle (int numSamples, bool fromEmptyMemory) noexcept
{
    if (numSamples <= 0)
        return;

    const double endPhase = phase;
    phase = oscmath::reducePhase (phase - (double) numSamples * phaseIncrement, oscmath::twoPi);
    if (fromEmptyMemory)
        integrator = 0.0;

    // The edge corrections reach at most one increment (dt, normalised) to
    // either side of an edge (t = 0 and t = width); the samples that near
    // one are rendered as render renders them, every run between two such
    // samples is a constant pulse, which the integrator follows as
    // y -> c + (1 - g)^m (y - c).
    const double width = shapeAmount;
    const double dt = phaseIncrement * reciprocalTwoPi;
    const double gain = juce::jlimit (0.0, 1.0, phaseIncrement);
    const double guard = 2.0 * dt + 1.0e-9;
    for (int done = 0; done < numSamples;)
    {
        const double t = phase * reciprocalTwoPi;
        // Normalised distance to the next sample that an edge's correction may touch.
        const double toEdge = (t < width ? width : 1.0) - t - guard;
        const double nearest = std::min (t, std::abs (t - width));
        const auto run = dt > 0.0 && toEdge > 0.0 && nearest > guard
                             ? (int) std::min ((double) (numSamples - done), std::floor (toEdge / dt))
                             : 0;
        if (run < 2)
        {
            float sample;
            generate (&sample, 1, [] (OscManager& o, double tt, double dtt) { return o.triangleValue (tt, dtt); });
            ++done;
            continue;
        }

        const double level = t < width ? 1.0 : -1.0;
        integrator = level + std::pow (1.0 - gain, (double) run) * (integrator - level);
        phase = oscmath::wrapPhase (phase + (double) run * phaseIncrement, oscmath::twoPi);
        done += run;
    }

    phase = endPhase;
}

void OscManager::endRest() noexcept
{
    catchUp();
}

void OscManager::resetPhase() noexcept
{
    catchUp();
    phase = randomPhase.load (std::memory_order_relaxed)
                ? static_cast<double> (static_cast<float> (std::rand()) / 346368350.0f)
                : 0.0;
}
