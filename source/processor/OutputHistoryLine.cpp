/*
 * Keeps a circular sample history whose read point sits a smoothed, modulated distance ahead of
 * the write position, wrapping round, and blends two neighbouring slots there.
 */
#include "processor/OutputHistoryLine.h"

#include <algorithm>
#include <cmath>

namespace
{
// The offset's one-pole smoothing, always at the processor's fixed nominal rate.
const double smoothing = std::exp (-6.28318 / OutputHistoryLine::nominalSampleRate);

// The slow modulation of the read point: 0.1 Hz at the nominal rate.
constexpr double modulationIncrement = 6.283185307179586 * 0.1 / OutputHistoryLine::nominalSampleRate;
}

OutputHistoryLine::OutputHistoryLine()
    : ring ((size_t) length, 0.0f)
{
}

// The offset and modulation phase carry over, so a repeated preparation continues from them.
void OutputHistoryLine::prepare()
{
    std::fill (ring.begin(), ring.end(), 0.0f);
    writePosition = 0;
    readPosition = 0;
    fraction = 0.0f;
    modulationAmplitude = preparedBefore ? 100.0 : 0.5;
    preparedBefore = true;
    step();
}

void OutputHistoryLine::step() noexcept
{
    writePosition = (writePosition + 1) % length;

    // From 0, one step gives about 3.27, so the first preparation reads from slot 4.
    offset = (1.0 - smoothing) * centreOffset + smoothing * offset;
    modulationPhase = std::fmod (modulationPhase + modulationIncrement, 6.283185307179586);
    const double modulated = std::clamp (offset + modulationAmplitude * std::sin (modulationPhase), 0.0, (double) length - 1.0);

    // The clamp keeps this non-negative, so truncation rounds down and the fraction stays below 1.
    const auto whole = (int) modulated;
    readPosition = (writePosition + whole) % length;
    fraction = (float) (modulated - whole);
}

float OutputHistoryLine::read() const noexcept
{
    // Slot 49999 blends with slot 0.
    const auto next = (readPosition + 1) % length;
    return (1.0f - fraction) * ring[(size_t) readPosition] + fraction * ring[(size_t) next];
}
