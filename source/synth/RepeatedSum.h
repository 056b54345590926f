#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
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

// repeatedSum for a float, quick where x and every sum stay inside x's binade
// (then the sum is x + n R, as above, worked out in a few double operations
// whose every result is exact, with no library call and no loop); elsewhere
// the additions one by one for a few of them, repeatedSum for more.
inline float repeatedFloatSum (float x, float step, int n) noexcept
{
    constexpr std::uint64_t exponentField = 0x7ff0000000000000ull;
    constexpr std::uint64_t one = 0x3ff0000000000000ull;   // 1.0's exponent field
    const double xd = x, stepd = step;
    const std::uint64_t field = std::bit_cast<std::uint64_t> (xd) & exponentField;

    // x's binade is [2^E, 2^(E+1)), 2^E read from x as a double; its float
    // ulp is 2^(E-23). Normal floats well above the subnormals only (the
    // double's exponent field of 2^-100 and up), and below 2^100.
    constexpr std::uint64_t lowest = (std::uint64_t) (1023 - 100) << 52, highest = (std::uint64_t) (1023 + 100) << 52;
    if (field >= lowest && field <= highest && n > 0 && std::abs (stepd) >= 0x1p-100 && std::abs (stepd) <= 0x1p100)
    {
        const double binadeBottom = std::bit_cast<double> (field);
        const double u = binadeBottom * 0x1p-23;
        const double perUlp = std::bit_cast<double> (2 * one - field) * 0x1p23;   // 1 / u, a power of two
        const double q = std::abs (stepd) * perUlp;                                // exact
        if (q < 0x1p51)
        {
            const double whole = (q + 0x1p52) - 0x1p52;   // to nearest, ties to even
            if (std::abs (q - whole) != 0.5 && whole > 0.0)
            {
                const double rounded = whole * u;
                const double magnitude = std::abs (xd);
                const bool up = std::signbit (xd) == std::signbit (stepd);
                const double room = up ? (2.0 * binadeBottom - u - magnitude) : (magnitude - u - binadeBottom);
                if ((double) (n + 1) * rounded <= room)
                    return (float) (xd + (double) n * (std::signbit (stepd) ? -rounded : rounded));
            }
        }
    }

    if (n >= 32)
        return repeatedSum (x, step, n);
    for (int i = 0; i < n; ++i)
        x += step;
    return x;
}
