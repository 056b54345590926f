#pragma once

// 2π, once for the whole engine. Only `exact` is 2π to the precision of a
// double. The others are the roundings particular sounds were voiced with:
// their digits are part of those sounds (a filter's cutoff, the LFO's rate,
// the reverb's modulation and damping would move by a hair with the exact
// value), so they stay as written and every use goes through its name here.
namespace twopi
{
// The double nearest 2π: oscillator and LFO phases, the ladder's prewarp.
inline constexpr double exact = 6.283185307179586;

// The float nearest 2π, widened to double: the LFO's phase step per hertz.
inline constexpr double singlePrecision = 6.2831854820251465;

// 2π to ten digits: the prewarp of the Korg-35, multi-mode and diode filters.
inline constexpr double tenDigits = 6.283185306;

// 2π to six digits, in single precision: the reverb's constants.
inline constexpr float sixDigits = 6.28318f;
} // namespace twopi
