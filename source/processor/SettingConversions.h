#pragma once

#include <cmath>

// How the processor turns the float it stores for a switch or a choice into a
// whole number (a wave type, a curve, a voice count, an effect position).

// The integer part, truncated toward zero; 0 for NaN and for values too large
// for any setting, where the plain conversion would be undefined.
inline int wholePart (float value) noexcept
{
    return std::isfinite (value) && std::abs (value) < 1.0e9f ? (int) value : 0;
}
