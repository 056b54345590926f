#pragma once

#include <cfloat>
#include <cmath>
#include <juce_audio_basics/juce_audio_basics.h>

// Approximate float equality as the engine relies on it everywhere it asks
// "did this value really change?": two finite numbers are equal when they differ
// by at most the smallest normal float or by at most the float epsilon times the
// larger magnitude; anything non-finite is equal only when exactly equal.
// The framework release we build on compares differently (signed max, strict
// less-than), so every such comparison goes through this one function.
inline bool approximatelyEqual (float a, float b) noexcept
{
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= FLT_MIN
        || difference <= FLT_EPSILON * std::max (std::abs (a), std::abs (b));
}

// SmoothedValue::setTargetValue of our framework release restarts a ramp for any
// target that is not bit-identical; this gives it the approximate-equality rule.
template <typename SmoothedValueType>
inline void setSmoothedTarget (SmoothedValueType& smoother, float newTarget) noexcept
{
    if (! approximatelyEqual (newTarget, smoother.getTargetValue()))
        smoother.setTargetValue (newTarget);
}
