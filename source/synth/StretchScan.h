#pragma once

#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QUORVANE_SSE2_SCANS 1
#else
 #define QUORVANE_SSE2_SCANS 0
#endif

// Questions the voice asks of a whole stretch of values before it works
// sample by sample: each answer is exactly what a loop over the values asking
// sample by sample gives, found four values at a time. Audio thread; no state.
namespace stretchscan
{
// Whether every value is finite.
inline bool allFinite (const float* values, int numSamples) noexcept
{
    int i = 0;
#if QUORVANE_SSE2_SCANS
    // |x| <= the largest float holds for every finite x and for no infinity
    // or NaN (a comparison with NaN is false).
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    __m128 finite = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    for (; i + 4 <= numSamples; i += 4)
        finite = _mm_and_ps (finite, _mm_cmple_ps (_mm_and_ps (_mm_loadu_ps (values + i), magnitude), largest));
    if (_mm_movemask_ps (finite) != 0xf)
        return false;
#endif
    bool finite1 = true;
    for (; i < numSamples; ++i)
        finite1 &= std::isfinite (values[i]);
    return finite1;
}

// The first index from `from` on (below numSamples) whose term
// values[i] * amount * 0.01f, the filter envelope's share of the cutoff,
// differs from `held` as the float comparison sees it (a NaN term always
// differs); numSamples when there is none.
inline int firstMovedTerm (const float* values, int from, int numSamples, float amount, float held) noexcept
{
    int i = from;
#if QUORVANE_SSE2_SCANS
    const __m128 amounts = _mm_set1_ps (amount), hundredth = _mm_set1_ps (0.01f), helds = _mm_set1_ps (held);
    for (; i + 4 <= numSamples; i += 4)
    {
        const __m128 terms = _mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (values + i), amounts), hundredth);
        if (const int moved = _mm_movemask_ps (_mm_cmpneq_ps (terms, helds)); moved != 0)
            return i + __builtin_ctz ((unsigned) moved);
    }
#endif
    for (; i < numSamples; ++i)
        if (! (values[i] * amount * 0.01f == held))
            return i;
    return numSamples;
}
} // namespace stretchscan
