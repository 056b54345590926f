#pragma once

#include "parameters/FloatCompare.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

// A smoother aimed anew only when its target moved by more than a
// thousandth: the voice's pans and oscillator 1's gain follow their values
// this way at control ticks, so a value that wavers by less leaves the
// smoother at rest.
inline void setTargetWhenMoved (juce::SmoothedValue<float>& smoother, float target) noexcept
{
    if (std::abs (target - smoother.getTargetValue()) > 0.001f)
        setSmoothedTarget (smoother, target);
}
