#pragma once

// The periodic modulation shapes' arithmetic a pair of oscillators at a time,
// for the modulated delay's run of targets (and which register widths the
// effects' modulation may use): each lane gives exactly what
// ModulationOscillator gives for one oscillator (same operations, same order).

#include "synth/ModulationOscillator.h"
#include "synth/OscillatorMath.h"
#include "synth/WideLanes.h"

#include <atomic>
#include <immintrin.h>

namespace modulationlanes
{
// oscmath::wrapUnitPhase (phase + increment), the usual cases in line:
// the call would sit on the chain of steps.
[[gnu::always_inline]] inline double stepPhase (double phase, double increment) noexcept
{
    const auto next = phase + increment;
    if (next >= 0.0 && next <= 1.0)
        return next;
    if (next > 1.0 && next - 1.0 <= 1.0)
        return next - 1.0;
    return oscmath::wrapUnitPhase (next);
}

// Both oscillators' values of one periodic shape at once, lane 0 the
// first's and lane 1 the second's: each lane's arithmetic is that of
// ModulationOscillator::valueAtPhase, operation for operation.
template <int shape>
[[gnu::always_inline]] inline __m128d valuesAtPhases (__m128d phases, __m128d shifts) noexcept
{
    const auto shifted = _mm_sub_pd (phases, shifts);
    const auto magnitude = [] (__m128d v) { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); };

    if constexpr (shape == ModulationOscillator::sine)
    {
        // 0.5 + 0.5 × the framework's Padé sine, its sums in its order.
        const auto x = _mm_mul_pd (_mm_set1_pd (oscmath::twoPi), shifted);
        const auto x2 = _mm_mul_pd (x, x);
        const auto term = [x2] (double constant, __m128d inner) { return _mm_add_pd (_mm_set1_pd (constant), _mm_mul_pd (x2, inner)); };
        const auto numeratorSum = term (-11511339840.0, term (1640635920.0, term (-52785432.0, _mm_set1_pd (479249.0))));
        const auto denominator = term (11511339840.0, term (277920720.0, term (3177720.0, _mm_set1_pd (18361.0))));
        const auto numerator = _mm_mul_pd (_mm_xor_pd (x, _mm_set1_pd (-0.0)), numeratorSum);
        return _mm_add_pd (_mm_set1_pd (0.5), _mm_mul_pd (_mm_set1_pd (0.5), _mm_div_pd (numerator, denominator)));
    }
    else if constexpr (shape == ModulationOscillator::tri)
    {
        return _mm_sub_pd (_mm_set1_pd (1.0), magnitude (_mm_sub_pd (_mm_mul_pd (_mm_set1_pd (2.0), shifted), _mm_set1_pd (1.0))));
    }
    else if constexpr (shape == ModulationOscillator::saw)
    {
        return magnitude (shifted);
    }
    else
    {
        const auto below = _mm_cmplt_pd (shifted, _mm_set1_pd (0.5));
        return _mm_or_pd (_mm_and_pd (below, _mm_set1_pd (1.0)), _mm_andnot_pd (below, _mm_set1_pd (-1.0)));
    }
}

// constant + x2 × inner, a term of the sine's sums.
[[gnu::target ("avx"), gnu::always_inline]] inline __m256d sineTermWide (__m256d x2, double constant, __m256d inner) noexcept
{
    return _mm256_add_pd (_mm256_set1_pd (constant), _mm256_mul_pd (x2, inner));
}

// The sine's values of valuesAtPhases, four lanes at once with AVX: each
// lane's arithmetic the same, operation for operation (none fused).
[[gnu::target ("avx"), gnu::always_inline]] inline __m256d sineValuesWide (__m256d phases, __m256d shifts) noexcept
{
    const auto shifted = _mm256_sub_pd (phases, shifts);
    const auto x = _mm256_mul_pd (_mm256_set1_pd (oscmath::twoPi), shifted);
    const auto x2 = _mm256_mul_pd (x, x);
    const auto numeratorSum = sineTermWide (x2, -11511339840.0,
                                            sineTermWide (x2, 1640635920.0, sineTermWide (x2, -52785432.0, _mm256_set1_pd (479249.0))));
    const auto denominator = sineTermWide (x2, 11511339840.0,
                                           sineTermWide (x2, 277920720.0, sineTermWide (x2, 3177720.0, _mm256_set1_pd (18361.0))));
    const auto numerator = _mm256_mul_pd (_mm256_xor_pd (x, _mm256_set1_pd (-0.0)), numeratorSum);
    return _mm256_add_pd (_mm256_set1_pd (0.5), _mm256_mul_pd (_mm256_set1_pd (0.5), _mm256_div_pd (numerator, denominator)));
}

// Whether the effects' modulation may run AVX code.
inline WideLanes lanes;

inline bool wideLanes() noexcept
{
    return lanes.inUse();
}
} // namespace modulationlanes
