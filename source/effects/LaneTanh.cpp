#include "effects/LaneTanh.h"

#include "synth/WideLanes.h"
#include <algorithm>
#include <cstring>

namespace lanetanh
{
// Four lanes at the SSE2 baseline, eight with AVX (GCC vector extensions:
// each operation is the scalar one, lane by lane, none fused).
using Floats4 = float __attribute__ ((vector_size (16)));
using Ints4 = int __attribute__ ((vector_size (16)));
using Floats8 = float __attribute__ ((vector_size (32)));
using Ints8 = int __attribute__ ((vector_size (32)));

// The library's constants, each the float its decimals name: ln 2 split so
// that k × ln2Hi is exact for the k that occur, and the scaled polynomial of
// its expm1.
constexpr float ln2Hi = 6.9313812256e-01f;
constexpr float ln2Lo = 9.0580006145e-06f;
constexpr float invLn2 = 1.4426950216e+00f;
constexpr float q1 = -3.3333335072e-02f;
constexpr float q2 = 1.5873016091e-03f;
constexpr float q3 = -7.9365076090e-05f;
constexpr float q4 = 4.0082177293e-06f;
constexpr float q5 = -2.0109921195e-07f;

// The library's bounds, as floats: expm1 reduces its argument only above
// half ln 2 and gives a tiny one back as it is; within 1.5 ln 2 its k is ±1.
constexpr float reductionStart = 0x1.62e43p-2f;
constexpr float unitBandEnd = 0x1.0a2b24p+0f;
constexpr float expm1Tiny = 0x1p-25f;
constexpr float tanhTiny = 0x1p-55f;   // below, x × (1 + x)

// From here on tanh is 1 to the last bit (checked against the library over
// every float), so larger inputs, infinities among them, are computed as this.
constexpr float saturated = 10.0f;

// Every lane's comparison true.
template <typename Ints>
constexpr Ints allLanes = Ints {} - 1;

// Lane for lane the library's tanhf (x) with its expm1f inline. tanh takes
// expm1 (-2 |x|) below |x| = 1, where the reduction's k is 0, -1, -2 or -3,
// and expm1 (2 |x|) from there on, where k is 3 or more; every path of those
// is computed and each lane takes its own. The library adds k to a float's
// exponent field where this multiplies by 2^k: the same for the normal values
// that occur here.
template <typename Floats, typename Ints>
[[gnu::always_inline]] inline void tanhInPlace (float* values) noexcept
{
    Floats x;
    std::memcpy (&x, values, sizeof (x));

    const Floats zero {};
    const auto sign = (Ints) x & (int) 0x80000000;
    const auto a = (Floats) ((Ints) x & 0x7fffffff);

    // Silence (and what is as good as silence) takes the library's first
    // exit in every lane: none of the work below is needed.
    if (const auto tiny = a < tanhTiny; std::memcmp (&tiny, &allLanes<Ints>, sizeof (tiny)) == 0)
    {
        const auto result = x * (1.0f + x);
        std::memcpy (values, &result, sizeof (result));
        return;
    }
    const auto large = a >= 1.0f;
    const auto limited = a < saturated ? a : zero + saturated;

    // expm1 (v), reduced to r + c = v - k ln 2.
    const auto v = large ? 2.0f * limited : -2.0f * a;
    const auto magnitude = large ? v : -v;
    const auto rounded = __builtin_convertvector (__builtin_convertvector (invLn2 * v + (large ? zero + 0.5f : zero - 0.5f), Ints), Floats);
    const auto k = magnitude > reductionStart ? (magnitude < unitBandEnd ? (large ? zero + 1.0f : zero - 1.0f) : rounded) : zero;
    const auto hi = v - k * ln2Hi;
    const auto lo = k * ln2Lo;
    const auto r = hi - lo;
    const auto c = (hi - r) - lo;

    const auto hfx = 0.5f * r;
    const auto hxs = r * hfx;
    const auto r1 = 1.0f + hxs * (q1 + hxs * (q2 + hxs * (q3 + hxs * (q4 + hxs * q5))));
    const auto t = 3.0f - r1 * hfx;
    const auto e = hxs * ((r1 - t) / (6.0f - r * t));
    const auto corrected = (r * (e - c) - c) - hxs;

    // 2^k and 2^-k, built in the exponent field (k + 127 and 127 - k times
    // 2^23 are exact floats whose integers are those fields).
    const auto up = (Floats) __builtin_convertvector ((k + 127.0f) * 8388608.0f, Ints);
    const auto down = (Floats) __builtin_convertvector ((127.0f - k) * 8388608.0f, Ints);

    const auto unreduced = r - (r * e - hxs);                                // k = 0
    const auto minusOne = 0.5f * (r - corrected) - 0.5f;                     // k = -1
    const auto negative = (1.0f - (corrected - r)) * up - 1.0f;              // k <= -2
    const auto moderate = ((1.0f - down) - (corrected - r)) * up;            // 2 <= k < 23
    const auto high = ((r - (corrected + down)) + 1.0f) * up;                // 23 <= k
    auto expm1 = k == 0.0f ? unreduced : (k == -1.0f ? minusOne : (k < 0.0f ? negative : (k < 23.0f ? moderate : high)));
    expm1 = magnitude < expm1Tiny ? v : expm1;

    // tanh = 1 - 2 / (expm1 + 2) above 1, -expm1 / (expm1 + 2) below; both
    // are not negative, so the sign is x's.
    const auto quotient = (large ? zero + 2.0f : -expm1) / (expm1 + 2.0f);
    const auto unsignedTanh = large ? 1.0f - quotient : quotient;
    auto result = (Floats) ((Ints) unsignedTanh | sign);
    result = a < tanhTiny ? x * (1.0f + x) : result;
    result = a == a ? result : x + x;   // NaN in, the same NaN (quieted) out

    std::memcpy (values, &result, sizeof (result));
}

// Whole registers, then the last few samples in one more, padded.
template <typename Floats, typename Ints>
[[gnu::always_inline]] inline void applyLanes (float* samples, int numSamples) noexcept
{
    constexpr int width = (int) (sizeof (Floats) / sizeof (float));
    int i = 0;
    for (; i + width <= numSamples; i += width)
        tanhInPlace<Floats, Ints> (samples + i);

    if (i < numSamples)
    {
        float rest[width] {};
        std::copy (samples + i, samples + numSamples, rest);
        tanhInPlace<Floats, Ints> (rest);
        std::copy (rest, rest + (numSamples - i), samples + i);
    }
}

void applyNarrow (float* samples, int numSamples) noexcept
{
    applyLanes<Floats4, Ints4> (samples, numSamples);
}

[[gnu::target ("avx")]] void applyWide (float* samples, int numSamples) noexcept
{
    applyLanes<Floats8, Ints8> (samples, numSamples);
}

WideLanes lanes;
} // namespace lanetanh

void LaneTanh::apply (float* samples, int numSamples) noexcept
{
    if (lanetanh::lanes.inUse())
        lanetanh::applyWide (samples, numSamples);
    else
        lanetanh::applyNarrow (samples, numSamples);
}

void LaneTanh::allowWideLanes (bool allowed) noexcept
{
    lanetanh::lanes.allow (allowed);
}

bool LaneTanh::wideLanesAvailable() noexcept
{
    return WideLanes::processorHasAvx();
}

bool LaneTanh::wideLanesInUse() noexcept
{
    return lanetanh::lanes.inUse();
}
