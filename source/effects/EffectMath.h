#pragma once

// Small numeric rules the effect modules share; audio-thread safe.

#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>

// Levels in decibels become factors as 10^(dB × 0.05); −100 dB or less is silence.
inline float decibelsToFactor (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}

// A setting that arrives non-finite (a damaged state, a misbehaving host)
// keeps the value it had, so it can never reach a delay line or a filter.
inline void assignIfFinite (float& target, float value) noexcept
{
    if (std::isfinite (value))
        target = value;
}
