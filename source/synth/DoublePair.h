#pragma once

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QUORVANE_SSE2_PAIRS 1
#else
 #define QUORVANE_SSE2_PAIRS 0
#endif

// A left and a right channel side by side (the left in the low lane), for
// filter code that is written once as a template on its sample type and runs
// on one double or on a pair. Every operator is the plain IEEE operation on
// each lane, so a pair gives bit for bit what the two channels give one after
// the other, as long as the same operations run in the same order (the engine
// is built without fused multiply-adds and without fast-math). On x86-64 a
// pair is one SSE2 register; elsewhere two doubles.
#if QUORVANE_SSE2_PAIRS
struct DoublePair
{
    __m128d v;

    explicit DoublePair (__m128d lanes) noexcept : v (lanes) {}
    DoublePair (double left, double right) noexcept : v (_mm_set_pd (right, left)) {}
    static DoublePair both (double x) noexcept { return DoublePair (_mm_set1_pd (x)); }

    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
};

inline DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_add_pd (a.v, b.v)); }
inline DoublePair operator- (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_sub_pd (a.v, b.v)); }
inline DoublePair operator* (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_mul_pd (a.v, b.v)); }
#else
struct DoublePair
{
    double l, r;

    DoublePair (double left, double right) noexcept : l (left), r (right) {}
    static DoublePair both (double x) noexcept { return { x, x }; }

    double left() const noexcept { return l; }
    double right() const noexcept { return r; }
};

inline DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return { a.l + b.l, a.r + b.r }; }
inline DoublePair operator- (DoublePair a, DoublePair b) noexcept { return { a.l - b.l, a.r - b.r }; }
inline DoublePair operator* (DoublePair a, DoublePair b) noexcept { return { a.l * b.l, a.r * b.r }; }
#endif

// A scalar coefficient takes part in both lanes.
inline DoublePair operator* (double a, DoublePair b) noexcept { return DoublePair::both (a) * b; }
