// The voice oscillator's set-up, settings and start phase; its per-sample
// generators are inline in the header, which also says who calls what on which thread.
#include "synth/OscManager.h"

#include <cstdlib>
#include <ctime>

namespace
{
using oscmath::pi;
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
