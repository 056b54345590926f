// The LFO sine's raw values side by side; see the header.
#include "synth/LfoSineLanes.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <immintrin.h>

namespace
{
// The curve's coefficients (whole numbers, exact as doubles), for the lanes
// below: they take the same operations in the same order as the framework's
// rational sine, so they give the same bits.
constexpr double sineLaneNumerator[] = { -11511339840.0, 1640635920.0, -52785432.0, 479249.0 };
constexpr double sineLaneDenominator[] = { 11511339840.0, 277920720.0, 3177720.0, 18361.0 };

void sineRawsScalar (double start, double step, int from, int count, double* raws) noexcept
{
    for (int j = from; j < count; ++j)
        raws[j] = LfoSineLanes::raw (start + (double) j * step);
}

void sineRawsNarrow (double start, double step, int count, double* raws) noexcept
{
    int j = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d starts = _mm_set1_pd (start), steps = _mm_set1_pd (step), two = _mm_set1_pd (2.0);
    __m128d index = _mm_set_pd (1.0, 0.0);
    for (; j + 2 <= count; j += 2)
    {
        const __m128d x = _mm_add_pd (starts, _mm_mul_pd (index, steps));
        const __m128d x2 = _mm_mul_pd (x, x);
        const auto n = [&] (int k) { return _mm_set1_pd (sineLaneNumerator[k]); };
        const auto d = [&] (int k) { return _mm_set1_pd (sineLaneDenominator[k]); };
        const __m128d numerator = _mm_mul_pd (
            _mm_xor_pd (x, _mm_set1_pd (-0.0)),
            _mm_add_pd (n (0), _mm_mul_pd (x2, _mm_add_pd (n (1), _mm_mul_pd (x2, _mm_add_pd (n (2), _mm_mul_pd (x2, n (3))))))));
        const __m128d denominator =
            _mm_add_pd (d (0), _mm_mul_pd (x2, _mm_add_pd (d (1), _mm_mul_pd (x2, _mm_add_pd (d (2), _mm_mul_pd (x2, d (3)))))));
        _mm_storeu_pd (raws + j, _mm_div_pd (numerator, denominator));
        index = _mm_add_pd (index, two);
    }
#endif
    sineRawsScalar (start, step, j, count, raws);
}

[[gnu::target ("avx")]] void sineRawsWide (double start, double step, int count, double* raws) noexcept
{
    int j = 0;
    const __m256d starts = _mm256_set1_pd (start), steps = _mm256_set1_pd (step), four = _mm256_set1_pd (4.0);
    __m256d index = _mm256_set_pd (3.0, 2.0, 1.0, 0.0);
    const __m256d minusZero = _mm256_set1_pd (-0.0);
    const __m256d n0 = _mm256_set1_pd (sineLaneNumerator[0]), n1 = _mm256_set1_pd (sineLaneNumerator[1]),
                  n2 = _mm256_set1_pd (sineLaneNumerator[2]), n3 = _mm256_set1_pd (sineLaneNumerator[3]);
    const __m256d d0 = _mm256_set1_pd (sineLaneDenominator[0]), d1 = _mm256_set1_pd (sineLaneDenominator[1]),
                  d2 = _mm256_set1_pd (sineLaneDenominator[2]), d3 = _mm256_set1_pd (sineLaneDenominator[3]);
    for (; j + 4 <= count; j += 4)
    {
        const __m256d x = _mm256_add_pd (starts, _mm256_mul_pd (index, steps));
        const __m256d x2 = _mm256_mul_pd (x, x);
        const __m256d numerator = _mm256_mul_pd (
            _mm256_xor_pd (x, minusZero),
            _mm256_add_pd (n0, _mm256_mul_pd (x2, _mm256_add_pd (n1, _mm256_mul_pd (x2, _mm256_add_pd (n2, _mm256_mul_pd (x2, n3)))))));
        const __m256d denominator =
            _mm256_add_pd (d0, _mm256_mul_pd (x2, _mm256_add_pd (d1, _mm256_mul_pd (x2, _mm256_add_pd (d2, _mm256_mul_pd (x2, d3))))));
        _mm256_storeu_pd (raws + j, _mm256_div_pd (numerator, denominator));
        index = _mm256_add_pd (index, four);
    }
    sineRawsScalar (start, step, j, count, raws);
}
} // namespace

LfoSineLanes::ExactRun LfoSineLanes::exactRun (double phase, double increment, double period, int maxSteps) noexcept
{
    // The binade's ulp, its top and the scale that turns the increment into
    // ulps are powers of two, built from the phase's exponent field; below
    // about 1e-288 the phase is stepped one by one.
    constexpr int mantissaBits = std::numeric_limits<double>::digits - 1;
    constexpr int bias = std::numeric_limits<double>::max_exponent - 1;
    constexpr std::int64_t lowestExponent = 64;
    if (! (phase > 0.0 && phase < period && increment > 0.0 && increment < period))
        return {};
    const auto exponent = (std::int64_t) (std::bit_cast<std::uint64_t> (phase) >> mantissaBits);
    if (exponent < lowestExponent)
        return {};
    const auto powerOfTwo = [] (std::int64_t biased) { return std::bit_cast<double> ((std::uint64_t) biased << mantissaBits); };
    const double u = powerOfTwo (exponent - mantissaBits);
    const double hi = powerOfTwo (exponent + 1);
    const double q = increment * powerOfTwo (2 * bias + mantissaBits - exponent);   // increment / u, exact

    // Rounded to the nearest whole number of ulps (ties to even, as the
    // additions round); a tie depends on the phase itself and is left to the
    // additions one by one.
    constexpr double wholeFrom = 4503599627370496.0;   // 2^52: every double from here is whole
    const double whole = q < wholeFrom ? (q + wholeFrom) - wholeFrom : q;
    if (std::abs (q - whole) == 0.5)
        return {};
    const double rounded = whole * u;
    if (! (rounded > 0.0))
        return {};

    // Steps 1 … k end at phase + k * rounded, which must lie below the
    // binade's top and the period with a step to spare for their rounding.
    const double room = std::min (hi, period) - u - phase;
    const double fit = room / rounded;
    if (! (fit >= 3.0))
        return {};
    return { rounded, fit >= (double) maxSteps + 1.0 ? maxSteps : (int) fit - 1 };
}

double LfoSineLanes::raw (double phase) noexcept
{
    return (double) juce::dsp::FastMathApproximations::sin (phase);
}

void LfoSineLanes::rawsAlong (double start, double step, int count, double* raws, bool wide) noexcept
{
    if (wide)
        sineRawsWide (start, step, count, raws);
    else
        sineRawsNarrow (start, step, count, raws);
}

int LfoSineLanes::firstBeyond (const double* raws, int count, double held, double threshold) noexcept
{
    int j = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d helds = _mm_set1_pd (held), thresholds = _mm_set1_pd (threshold);
    const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
    for (; j + 2 <= count; j += 2)
    {
        const __m128d distance = _mm_and_pd (_mm_sub_pd (helds, _mm_loadu_pd (raws + j)), magnitude);
        if (const int moved = _mm_movemask_pd (_mm_cmpgt_pd (distance, thresholds)); moved != 0)
            return j + __builtin_ctz ((unsigned) moved);
    }
#endif
    for (; j < count; ++j)
        if (std::abs (held - raws[j]) > threshold)
            return j;
    return count;
}
