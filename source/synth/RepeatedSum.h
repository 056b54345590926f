#pragma once

#include <cmath>
#include <limits>

// x + step + step + ... (n additions, each rounded to nearest as a loop of
// `x += step` rounds it), for running sums that step many samples at once
// (an LFO's phase and its smoother between the samples whose values matter).
//
// Why it can be done in a few operations: while x and every sum stay within
// one binade [2^(e-1), 2^e) of magnitude, the numbers there are the multiples
// of one ulp u, and x is one of them, so the nearest number to x + step is
// x + R, R being step rounded to a multiple of u, whatever x is, as long as
// step is not exactly halfway between two multiples (then the tie would go
// to the even neighbour and depend on x). So k additions there give exactly
// x + k R, which is computed without rounding. Wherever that cannot be
// shown (near a binade's edge, a tie, zero, tiny or non-finite numbers) the
// additions are done one by one. Audio thread; no state.
template <typename Real>
Real repeatedSum (Real x, Real step, int n) noexcept
{
    constexpr int digits = std::numeric_limits<Real>::digits;
    // Below this the ulp arithmetic could reach subnormal numbers.
    const Real smallest = std::ldexp (Real (1), std::numeric_limits<Real>::min_exponent + digits + 2);

    while (n > 0)
    {
        const Real magnitude = std::abs (x);
        if (! (std::isfinite (x) && std::isfinite (step) && magnitude >= smallest && std::abs (step) >= smallest))
        {
            x += step;
            --n;
            continue;
        }

        int e = 0;
        std::frexp (magnitude, &e);   // magnitude in [2^(e-1), 2^e)
        if (e >= std::numeric_limits<Real>::max_exponent)
        {
            x += step;   // the top binade: sums may overflow
            --n;
            continue;
        }
        const Real lo = std::ldexp (Real (1), e - 1), hi = std::ldexp (Real (1), e);
        const Real u = std::ldexp (Real (1), e - digits);

        const Real q = step / u;   // exact: a power-of-two scaling
        const Real r = std::nearbyint (q);
        if (std::abs (q - std::floor (q)) == Real (0.5))
        {
            x += step;
            --n;
            continue;
        }

        // The step as it acts on the magnitude, rounded and not.
        const Real rounded = r * u;
        const Real towards = std::signbit (x) ? -rounded : rounded;
        if (towards == Real (0))
        {
            // Less than half an ulp: every sum rounds back to x, except at
            // the bottom of the binade going down, where the numbers below
            // lie half as far apart.
            if (magnitude != lo || std::signbit (x) == std::signbit (step))
                return x;
            x += step;
            --n;
            continue;
        }

        // Additions j = 0 .. k-1 start from magnitude + j * towards; the sum
        // (within u / 2 of the rounded one) must stay inside the binade with
        // room to spare. One step fewer than the bound, for its own rounding.
        const Real room = towards > 0 ? (hi - u - magnitude) : (magnitude - u - lo);
        const Real bound = std::floor (room / std::abs (towards)) - Real (1);
        if (! (bound >= Real (1)))
        {
            x += step;
            --n;
            continue;
        }

        const int k = bound >= Real (n) ? n : (int) bound;
        x += Real (k) * rounded;   // exact: a multiple of u inside the binade
        n -= k;
    }
    return x;
}

// n steps of `phase = wrap (phase + step)` for a phase kept in [0, period)
// by wrap: repeatedSum over the steps that surely stay clear of the wrap,
// one step at a time near it.
template <typename Wrap>
double repeatedWrappedSum (double phase, double step, double period, int n, Wrap&& wrap) noexcept
{
    while (n > 0)
    {
        const bool clearOfWrap = step > 0.0 && step < period && phase >= 0.0 && phase < period;
        const double clear = clearOfWrap ? std::floor ((period - phase) / step) - 2.0 : 0.0;
        if (clear >= 1.0)
        {
            const int k = clear >= (double) n ? n : (int) clear;
            phase = repeatedSum (phase, step, k);
            n -= k;
        }
        else
        {
            phase = wrap (phase + step);
            --n;
        }
    }
    return phase;
}
