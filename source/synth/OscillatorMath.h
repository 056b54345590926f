#pragma once

#include "synth/TwoPi.h"

#include <cmath>
#include <emmintrin.h>

// Arithmetic shared by the voice oscillator, the modulation oscillator and the
// LFO, all of which call it once or twice per sample on the audio thread.
//
// Phase wrapping: an ordinary step moves a phase by less than one period, so one
// subtraction brings it back, exactly as a loop of subtractions would. Only a
// step of a period or more (an absurd rate), a negative step or a non-finite
// phase takes the floor path, so no rate can make a wrap spin or leave the range.
// The per-sample helpers are forced inline: in a render loop that inlines
// much else a call per sample would cost more than the arithmetic.
namespace oscmath
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = twopi::exact;

// Puts any phase into [0, period); non-finite phases restart at 0.
inline double reducePhase (double phase, double period) noexcept
{
    if (! std::isfinite (phase))
        return 0.0;

    phase -= period * std::floor (phase / period);
    return (phase >= 0.0 && phase < period) ? phase : 0.0;
}

// After `phase += increment`: keeps the phase in [0, period) ("while phase >= period").
[[gnu::always_inline]] inline double wrapPhase (double phase, double period) noexcept
{
    if (phase >= period)
    {
        phase -= period;
        if (phase >= period)
            phase = reducePhase (phase, period);
    }
    else if (! (phase >= 0.0))
    {
        phase = reducePhase (phase, period);
    }
    return phase;
}

// wrapPhase on two phases side by side (SSE2 lanes), for loops that run
// several oscillators at once, when each phase was in [0, period) before an
// increment also in [0, period) was added. The sum is then in [0, 2 period)
// (twice the largest double below the period is exact), and wrapPhase takes
// its ordinary step: one subtraction where the sum reached the period,
// exact there, and nothing (minus 0, which leaves every value as it is)
// elsewhere; the result is again in [0, period).
[[gnu::always_inline]] inline __m128d wrapPhaseLanes (__m128d phase, double period) noexcept
{
    const __m128d periods = _mm_set1_pd (period);
    return _mm_sub_pd (phase, _mm_and_pd (_mm_cmpge_pd (phase, periods), periods));
}

// After `phase += increment`: keeps a cycle phase in [0, 1] ("while phase > 1").
inline double wrapUnitPhase (double phase) noexcept
{
    if (phase > 1.0)
    {
        phase -= 1.0;
        if (phase > 1.0)
            phase = reducePhase (phase, 1.0);
    }
    else if (! (phase >= 0.0))
    {
        phase = reducePhase (phase, 1.0);
    }
    return phase;
}

// Two-sample polynomial correction of a falling unit step at normalised phase 0,
// for a normalised phase t in [0, 1) and a normalised increment dt.
[[gnu::always_inline]] inline double polyBlep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}
} // namespace oscmath
