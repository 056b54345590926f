#include "synth/LadderFilter.h"

#include "synth/TwoPi.h"
#include "synth/WideLanes.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
using OutputWeights = LadderDirectForm::OutputWeights;

constexpr OutputWeights outputWeightsByMode[] = {
    { 0.0, 0.0, 0.0, 0.0, 1.0 },     // four-pole low-pass
    { 0.0, 0.0, 1.0, 0.0, 0.0 },     // two-pole low-pass
    { 0.0, 0.0, 4.0, -8.0, 4.0 },    // four-pole band-pass
    { 0.0, 2.0, -2.0, 0.0, 0.0 },    // two-pole band-pass
    { 1.0, -4.0, 6.0, -4.0, 1.0 },   // four-pole high-pass
    { 1.0, -2.0, 1.0, 0.0, 0.0 },    // two-pole high-pass
};

constexpr int numModes = (int) (sizeof (outputWeightsByMode) / sizeof (outputWeightsByMode[0]));
} // namespace

LadderDirectForm LadderDirectForm::compute (Quotient g, double resonance, int mode) noexcept
{
    // With g = n / d, G = g / (1 + g) = n / (d + n) and 1 / (1 + g) = d / (d + n):
    // one division serves the prewarp's tangent, G and the stage weight (the
    // state-space form recomputes from these every sample while the cutoff moves).
    LadderDirectForm k;
    const double reciprocal = 1.0 / (g.denominator + g.numerator);
    const double inverse = g.denominator * reciprocal;
    k.G = g.numerator * reciprocal;

    k.effectiveResonance = resonance;
    if (k.effectiveResonance < 0.0)
        k.effectiveResonance = 0.0;
    else if (k.effectiveResonance > LadderFilter::maximumResonance)
        k.effectiveResonance = LadderFilter::maximumResonance;

    // Every stage shares the same feedback weight, which damps the loop
    // strongly at low cutoffs: the ladder does not self-oscillate.
    k.stageBeta = (k.G * inverse) * (k.G * inverse);

    const double gamma = (k.G * k.G) * (k.G * k.G);   // the loop gain through the stages
    k.alpha0 = 1.0 / (1.0 + k.effectiveResonance * gamma);

    k.weights = outputWeightsByMode[(mode >= 0 && mode < numModes) ? mode : LadderFilter::lowPass4];
    return k;
}

LadderCoefficients LadderCoefficients::compute (Quotient g, double resonance, int mode) noexcept
{
    const auto f = LadderDirectForm::compute (g, resonance, mode);
    const double G = f.G;

    // In the direct form the loop input is u = alpha0 x + h (z0 + z1 + z2 + z3)
    // with h = -alpha0 K beta, and stage k (1..4) gives
    //     y_k = G y_(k-1) + (1 - G) z_(k-1),   y_0 = u,
    // so y_k = G^k u + (1 - G) (G^(k-1) z0 + ... + z_(k-1)), and its new state
    // is 2 y_k - z_(k-1). A is therefore a part from u, the same in every
    // column, plus a lower triangle whose entries depend only on the distance
    // below the diagonal: a few powers of G, not a product of matrices, since
    // a moving cutoff recomputes this every sample.
    const double h = -(f.alpha0 * f.effectiveResonance * f.stageBeta);
    const double G2 = G * G, G3 = G2 * G, G4 = G2 * G2;

    // u's weight in each stage's new state (2 G^(i+1) times u's), z_j's weight
    // in the new state of the stage (i - j) further down (2 G^(i-j) (1 - G)),
    // and each stage's own state's weight (1 - 2 G). Written out value by
    // value: arrays here would go through memory on every recompute.
    const double twoG = 2.0 * G;
    const double oneMinusG = 1.0 - G;

    LadderCoefficients k;
    k.loopShare[0] = twoG * h;
    k.loopShare[1] = 2.0 * G2 * h;
    k.loopShare[2] = 2.0 * G3 * h;
    k.loopShare[3] = 2.0 * G4 * h;
    k.lowerShare[0] = twoG * oneMinusG;
    k.lowerShare[1] = 2.0 * G2 * oneMinusG;
    k.lowerShare[2] = 2.0 * G3 * oneMinusG;
    k.ownShare = 1.0 - twoG;

    k.b[0] = twoG * f.alpha0;
    k.b[1] = 2.0 * G2 * f.alpha0;
    k.b[2] = 2.0 * G3 * f.alpha0;
    k.b[3] = 2.0 * G4 * f.alpha0;

    // The output w0 u + w1 y1 + ... + w4 y4 in the same terms: with
    // V_j = w_(j+1) + G w_(j+2) + ... (Horner), z_j's weight is
    // h W + (1 - G) V_j and x's is alpha0 W, where W = w0 + G V_0.
    const auto& w = f.weights;
    const double v3 = w.e;
    const double v2 = w.d + G * v3;
    const double v1 = w.c + G * v2;
    const double v0 = w.b + G * v1;
    const double W = w.a + G * v0;
    const double hW = h * W;

    k.c[0] = hW + oneMinusG * v0;
    k.c[1] = hW + oneMinusG * v1;
    k.c[2] = hW + oneMinusG * v2;
    k.c[3] = hW + oneMinusG * v3;
    k.d = f.alpha0 * W;
    return k;
}

void LadderFilter::setResonance (double r)
{
    if (std::isnan (r))
        return;

    const double newResonance = r * maximumResonance;
    if (! sameBits (newResonance, resonance))
        lastCutoff = -1.0;
    resonance = newResonance;
}

void LadderFilter::setMode (int newMode) noexcept
{
    if (newMode != mode)
        lastCutoff = -1.0;
    mode = newMode;
}

void LadderFilter::updateCutoff()
{
    if (refreshCurrentCutoff())
        coefficients = Coefficients::compute (prewarpedGainRatio (twopi::exact), resonance, mode);
}

#if QUORVANE_SSE2_PAIRS && defined(__GNUC__)
 #include <immintrin.h>
 #define QUORVANE_LADDER_LANES 1
 #define QUORVANE_LADDER_INLINE inline
#else
 #define QUORVANE_LADDER_LANES 0
#endif

namespace
{
// The samples a stretch's loop runs between its checks for non-finite
// results.
constexpr int ladderBlockLength = 32;

// The coefficients each held twice, once per lane, loaded into registers
// ready to multiply.
struct LadderPairCoefficients
{
    explicit LadderPairCoefficients (const LadderCoefficients& k) noexcept
        : loopShare (spread (k.loopShare)), lowerShare (spread (k.lowerShare)), ownShare (DoublePair::both (k.ownShare)),
          b (spread (k.b)), c (spread (k.c)), d (DoublePair::both (k.d))
    {
    }

    template <size_t n>
    static std::array<DoublePair, n> spread (const double (&values)[n]) noexcept
    {
        return spread (values, std::make_index_sequence<n>());
    }

    template <size_t n, size_t... i>
    static std::array<DoublePair, n> spread (const double (&values)[n], std::index_sequence<i...>) noexcept
    {
        return { DoublePair::both (values[i])... };
    }

    std::array<DoublePair, 4> loopShare;
    std::array<DoublePair, 3> lowerShare;
    DoublePair ownShare;
    std::array<DoublePair, 4> b, c;
    DoublePair d;
};


#if QUORVANE_LADDER_LANES
// How Filter::saturate treats a drive: not at all, mixed with the clean
// sample, or in full.
enum class LadderDrive
{
    none,
    partial,
    full
};

LadderDrive ladderDriveOf (float drive) noexcept
{
    const float amount = drive > 0.0f ? drive : 0.0f;
    if (! (amount > 0.01f))
        return LadderDrive::none;
    return amount < 1.0f ? LadderDrive::partial : LadderDrive::full;
}

// tanhApprox of the lanes side by side, the same operations in the same
// order.
QUORVANE_LADDER_INLINE __m128 ladderTanhPair (__m128 z) noexcept
{
    const __m128 z2 = _mm_mul_ps (z, z);
    const __m128 numerator =
        _mm_mul_ps (z, _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (z2, _mm_set1_ps (378.0f)), z2),
                                                           _mm_set1_ps (17325.0f)),
                                               z2),
                                   _mm_set1_ps (135135.0f)));
    const __m128 denominator =
        _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_set1_ps (28.0f), z2), _mm_set1_ps (3150.0f)),
                                                        z2),
                                            _mm_set1_ps (62370.0f)),
                                z2),
                    _mm_set1_ps (135135.0f));
    __m128 result = _mm_div_ps (numerator, denominator);

    const __m128 spread = _mm_sub_ps (result, result);
    if (_mm_movemask_ps (_mm_cmpunord_ps (spread, spread)) != 0)
    {
        alignas (16) float results[4], inputs[4];
        _mm_store_ps (results, result);
        _mm_store_ps (inputs, z);
        for (int i = 0; i < 4; ++i)
            if (! std::isfinite (results[i]))
                results[i] = tanhApproxForLargeInput (inputs[i]);
        result = _mm_load_ps (results);
    }
    return result;
}

// The bank's finish of a sample pair: the saturation with constant k, then
// the mix with the dry input (held as floats in the two low lanes).
template <LadderDrive drive, bool dry>
QUORVANE_LADDER_INLINE __m128d ladderFinishPair (__m128d y, __m128 input, float k, float amount, float dryLevel) noexcept
{
    __m128d result = y;
    if constexpr (drive == LadderDrive::partial)
    {
        const __m128 z = _mm_mul_ps (_mm_set1_ps (k), _mm_cvtpd_ps (y));
        result = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (1.0 - (double) amount), y),
                             _mm_mul_pd (_mm_set1_pd ((double) amount), _mm_cvtps_pd (ladderTanhPair (z))));
    }
    else if constexpr (drive == LadderDrive::full)
    {
        const __m128 z = _mm_mul_ps (_mm_set1_ps (k), _mm_cvtpd_ps (_mm_mul_pd (y, _mm_set1_pd ((double) amount))));
        result = _mm_cvtps_pd (ladderTanhPair (z));
    }

    if constexpr (dry)
    {
        const __m128 dryPart = _mm_mul_ps (input, _mm_set1_ps (dryLevel));
        const __m128 wetPart = _mm_mul_ps (_mm_cvtpd_ps (result), _mm_set1_ps (1.0f - dryLevel));
        result = _mm_add_pd (_mm_cvtps_pd (dryPart), _mm_cvtps_pd (wetPart));
    }
    return result;
}

// One block of samples from the inputs into the outputs; tells whether every
// result was finite (a non-finite one leaves a NaN in the running spread).
template <LadderDrive drive, bool dry>
QUORVANE_LADDER_INLINE bool ladderRunBlock (const LadderPairCoefficients& coefficients, LadderState<DoublePair>& z,
                                            const float* leftIn, const float* rightIn, float* leftOut,
                                            float* rightOut, int numSamples, float k, float amount, float dryLevel) noexcept
{
    __m128d spread = _mm_setzero_pd();
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 input = _mm_unpacklo_ps (_mm_load_ss (leftIn + i), _mm_load_ss (rightIn + i));
        const __m128d output = ladderFinishPair<drive, dry> (LadderFilter::run (coefficients, z, DoublePair (_mm_cvtps_pd (input))).v,
                                                                  input, k, amount, dryLevel);
        spread = _mm_add_pd (spread, _mm_sub_pd (output, output));
        const __m128 samples = _mm_cvtpd_ps (output);
        _mm_store_ss (leftOut + i, samples);
        _mm_store_ss (rightOut + i, _mm_shuffle_ps (samples, samples, 1));
    }
    return _mm_movemask_pd (_mm_cmpunord_pd (spread, spread)) == 0;
}

// ladderFinishPair of two pairs at once: their floats share one register,
// so the saturation and the dry mix run once for both.
template <LadderDrive drive, bool dry>
QUORVANE_LADDER_INLINE void ladderFinishTwoPairs (__m128d& first, __m128d& second, __m128 inputs, float k, __m128d amounts,
                                                  __m128d remainders, __m128 dryLevels, __m128 wetLevels) noexcept
{
    if constexpr (drive == LadderDrive::partial)
    {
        const __m128 z = _mm_mul_ps (_mm_set1_ps (k), _mm_movelh_ps (_mm_cvtpd_ps (first), _mm_cvtpd_ps (second)));
        const __m128 t = ladderTanhPair (z);
        first = _mm_add_pd (_mm_mul_pd (_mm_unpacklo_pd (remainders, remainders), first),
                            _mm_mul_pd (_mm_unpacklo_pd (amounts, amounts), _mm_cvtps_pd (t)));
        second = _mm_add_pd (_mm_mul_pd (_mm_unpackhi_pd (remainders, remainders), second),
                             _mm_mul_pd (_mm_unpackhi_pd (amounts, amounts), _mm_cvtps_pd (_mm_movehl_ps (t, t))));
    }
    else if constexpr (drive == LadderDrive::full)
    {
        const __m128 z = _mm_mul_ps (_mm_set1_ps (k), _mm_movelh_ps (_mm_cvtpd_ps (_mm_mul_pd (first, _mm_unpacklo_pd (amounts, amounts))),
                                                                     _mm_cvtpd_ps (_mm_mul_pd (second, _mm_unpackhi_pd (amounts, amounts)))));
        const __m128 t = ladderTanhPair (z);
        first = _mm_cvtps_pd (t);
        second = _mm_cvtps_pd (_mm_movehl_ps (t, t));
    }

    if constexpr (dry)
    {
        const __m128 dryPart = _mm_mul_ps (inputs, dryLevels);
        const __m128 wetPart = _mm_mul_ps (_mm_movelh_ps (_mm_cvtpd_ps (first), _mm_cvtpd_ps (second)), wetLevels);
        first = _mm_add_pd (_mm_cvtps_pd (dryPart), _mm_cvtps_pd (wetPart));
        second = _mm_add_pd (_mm_cvtps_pd (_mm_movehl_ps (dryPart, dryPart)), _mm_cvtps_pd (_mm_movehl_ps (wetPart, wetPart)));
    }
}

// One block of two independent pairs side by side in one loop: each pair's
// sample exactly as ladderRunBlock gives it. Tells whether every result of
// both was finite.
template <LadderDrive drive, bool dry>
QUORVANE_LADDER_INLINE bool ladderRunTwoBlocks (const LadderPairCoefficients& firstCoefficients, LadderState<DoublePair>& firstState,
                                                const float* firstLeftIn, const float* firstRightIn, float* firstLeftOut,
                                                float* firstRightOut, float firstAmount, float firstDryLevel,
                                                const LadderPairCoefficients& secondCoefficients, LadderState<DoublePair>& secondState,
                                                const float* secondLeftIn, const float* secondRightIn, float* secondLeftOut,
                                                float* secondRightOut, float secondAmount, float secondDryLevel, int numSamples,
                                                float k) noexcept
{
    // Each pair's drive, 1 - drive, dry and wet levels, as ladderFinishPair
    // works them out.
    const __m128d amounts = _mm_set_pd ((double) secondAmount, (double) firstAmount);
    const __m128d remainders = _mm_set_pd (1.0 - (double) secondAmount, 1.0 - (double) firstAmount);
    const __m128 dryLevels = _mm_set_ps (secondDryLevel, secondDryLevel, firstDryLevel, firstDryLevel);
    const __m128 wetLevels = _mm_set_ps (1.0f - secondDryLevel, 1.0f - secondDryLevel, 1.0f - firstDryLevel, 1.0f - firstDryLevel);

    __m128d spread = _mm_setzero_pd();
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 firstInput = _mm_unpacklo_ps (_mm_load_ss (firstLeftIn + i), _mm_load_ss (firstRightIn + i));
        const __m128 secondInput = _mm_unpacklo_ps (_mm_load_ss (secondLeftIn + i), _mm_load_ss (secondRightIn + i));
        __m128d firstOutput = LadderFilter::run (firstCoefficients, firstState, DoublePair (_mm_cvtps_pd (firstInput))).v;
        __m128d secondOutput = LadderFilter::run (secondCoefficients, secondState, DoublePair (_mm_cvtps_pd (secondInput))).v;
        ladderFinishTwoPairs<drive, dry> (firstOutput, secondOutput, _mm_movelh_ps (firstInput, secondInput), k, amounts,
                                          remainders, dryLevels, wetLevels);
        spread = _mm_add_pd (spread, _mm_add_pd (_mm_sub_pd (firstOutput, firstOutput), _mm_sub_pd (secondOutput, secondOutput)));
        const __m128 firstSamples = _mm_cvtpd_ps (firstOutput);
        const __m128 secondSamples = _mm_cvtpd_ps (secondOutput);
        _mm_store_ss (firstLeftOut + i, firstSamples);
        _mm_store_ss (firstRightOut + i, _mm_shuffle_ps (firstSamples, firstSamples, 1));
        _mm_store_ss (secondLeftOut + i, secondSamples);
        _mm_store_ss (secondRightOut + i, _mm_shuffle_ps (secondSamples, secondSamples, 1));
    }
    return _mm_movemask_pd (_mm_cmpunord_pd (spread, spread)) == 0;
}

// What a pair of the joint loop needs besides its samples.
struct LadderLane
{
    LadderLane (const LadderFilter::PairRun& run, const LadderCoefficients& k, const LadderState<DoublePair>& z) noexcept
        : pair (run), coefficients (k), state (z)
    {
    }

    const LadderFilter::PairRun& pair;
    const LadderPairCoefficients coefficients;
    LadderState<DoublePair> state;
    alignas (16) float leftOut[ladderBlockLength], rightOut[ladderBlockLength];
};

// Two pairs' coefficients lane by lane for the wide loop: each row holds the
// first pair's value twice, then the second's.
struct LadderQuadCoefficients
{
    LadderQuadCoefficients (const LadderCoefficients& first, const LadderCoefficients& second) noexcept
    {
        for (size_t i = 0; i < 4; ++i)
        {
            spread (loopShare[i], first.loopShare[i], second.loopShare[i]);
            spread (b[i], first.b[i], second.b[i]);
            spread (c[i], first.c[i], second.c[i]);
        }
        for (size_t i = 0; i < 3; ++i)
            spread (lowerShare[i], first.lowerShare[i], second.lowerShare[i]);
        spread (ownShare, first.ownShare, second.ownShare);
        spread (d, first.d, second.d);
    }

    static void spread (double (&row)[4], double first, double second) noexcept
    {
        row[0] = row[1] = first;
        row[2] = row[3] = second;
    }

    alignas (32) double loopShare[4][4];
    alignas (32) double lowerShare[3][4];
    alignas (32) double ownShare[4];
    alignas (32) double b[4][4];
    alignas (32) double c[4][4];
    alignas (32) double d[4];
};

// What the wide loop reads besides the coefficients: the four lanes'
// samples (in place), scratch outputs for a block and states, and each
// pair's drive and dry levels, lane by lane.
struct LadderQuadBlock
{
    float* samples[4];
    float* out[4];
    alignas (32) double state[4][4];   // by stage, then lane
    alignas (32) double amounts[4], remainders[4];
    alignas (16) float dryLevels[4], wetLevels[4];
};

// ladderRunTwoBlocks with the two pairs' four channels in the four lanes of
// one AVX register: each lane's operations are LadderFilter::run's and
// ladderFinishPair's, grouped as they are, so every lane gives what its
// channel gives in the two-lane loop. Runs the samples from `start` on, block
// by block, each into the scratch outputs and then in place; stops before a
// block that had a non-finite result, with the states as they were before
// it, and gives where that block starts (numSamples when none had one).
template <LadderDrive drive, bool dry>
__attribute__ ((target ("avx"))) int ladderRunBlocksWide (const LadderQuadCoefficients& k, LadderQuadBlock& block, int start,
                                                          int numSamples, float saturation) noexcept
{
    __m256d z0 = _mm256_load_pd (block.state[0]), z1 = _mm256_load_pd (block.state[1]);
    __m256d z2 = _mm256_load_pd (block.state[2]), z3 = _mm256_load_pd (block.state[3]);
    const __m256d amounts = _mm256_load_pd (block.amounts), remainders = _mm256_load_pd (block.remainders);
    const __m128 dryLevels = _mm_load_ps (block.dryLevels), wetLevels = _mm_load_ps (block.wetLevels);
    for (; start < numSamples; start += ladderBlockLength)
    {
        const int length = std::min (ladderBlockLength, numSamples - start);
        const __m256d saved[4] { z0, z1, z2, z3 };
        __m256d spread = _mm256_setzero_pd();
        for (int i = start; i < start + length; ++i)
        {
            const __m128 input =
                _mm_movelh_ps (_mm_unpacklo_ps (_mm_load_ss (block.samples[0] + i), _mm_load_ss (block.samples[1] + i)),
                               _mm_unpacklo_ps (_mm_load_ss (block.samples[2] + i), _mm_load_ss (block.samples[3] + i)));
            const __m256d x = _mm256_cvtps_pd (input);

            const __m256d sum = _mm256_add_pd (_mm256_add_pd (z0, z1), _mm256_add_pd (z2, z3));
            const __m256d own = _mm256_load_pd (k.ownShare), l0 = _mm256_load_pd (k.lowerShare[0]);
            const __m256d l1 = _mm256_load_pd (k.lowerShare[1]), l2 = _mm256_load_pd (k.lowerShare[2]);
            __m256d y = _mm256_add_pd (_mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (k.c[0]), z0), _mm256_mul_pd (_mm256_load_pd (k.c[1]), z1)),
                                                      _mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (k.c[2]), z2), _mm256_mul_pd (_mm256_load_pd (k.c[3]), z3))),
                                       _mm256_mul_pd (_mm256_load_pd (k.d), x));
            const __m256d n0 = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (k.loopShare[0]), sum), _mm256_mul_pd (own, z0)),
                                              _mm256_mul_pd (_mm256_load_pd (k.b[0]), x));
            const __m256d n1 = _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (k.loopShare[1]), sum),
                                                             _mm256_add_pd (_mm256_mul_pd (l0, z0), _mm256_mul_pd (own, z1))),
                                              _mm256_mul_pd (_mm256_load_pd (k.b[1]), x));
            const __m256d n2 = _mm256_add_pd (
                _mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (k.loopShare[2]), sum),
                               _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (l1, z0), _mm256_mul_pd (l0, z1)), _mm256_mul_pd (own, z2))),
                _mm256_mul_pd (_mm256_load_pd (k.b[2]), x));
            const __m256d n3 = _mm256_add_pd (
                _mm256_add_pd (_mm256_mul_pd (_mm256_load_pd (k.loopShare[3]), sum),
                               _mm256_add_pd (_mm256_add_pd (_mm256_mul_pd (l2, z0), _mm256_mul_pd (l1, z1)),
                                              _mm256_add_pd (_mm256_mul_pd (l0, z2), _mm256_mul_pd (own, z3)))),
                _mm256_mul_pd (_mm256_load_pd (k.b[3]), x));
            z0 = n0, z1 = n1, z2 = n2, z3 = n3;

            if constexpr (drive == LadderDrive::partial)
            {
                const __m128 t = ladderTanhPair (_mm_mul_ps (_mm_set1_ps (saturation), _mm256_cvtpd_ps (y)));
                y = _mm256_add_pd (_mm256_mul_pd (remainders, y), _mm256_mul_pd (amounts, _mm256_cvtps_pd (t)));
            }
            else if constexpr (drive == LadderDrive::full)
            {
                y = _mm256_cvtps_pd (ladderTanhPair (_mm_mul_ps (_mm_set1_ps (saturation), _mm256_cvtpd_ps (_mm256_mul_pd (y, amounts)))));
            }
            if constexpr (dry)
                y = _mm256_add_pd (_mm256_cvtps_pd (_mm_mul_ps (input, dryLevels)),
                                   _mm256_cvtps_pd (_mm_mul_ps (_mm256_cvtpd_ps (y), wetLevels)));

            spread = _mm256_add_pd (spread, _mm256_sub_pd (y, y));
            const __m128 samples = _mm256_cvtpd_ps (y);
            _mm_store_ss (block.out[0] + (i - start), samples);
            _mm_store_ss (block.out[1] + (i - start), _mm_shuffle_ps (samples, samples, 1));
            _mm_store_ss (block.out[2] + (i - start), _mm_shuffle_ps (samples, samples, 2));
            _mm_store_ss (block.out[3] + (i - start), _mm_shuffle_ps (samples, samples, 3));
        }

        if (_mm256_movemask_pd (_mm256_cmp_pd (spread, spread, _CMP_UNORD_Q)) != 0)
        {
            z0 = saved[0], z1 = saved[1], z2 = saved[2], z3 = saved[3];
            break;
        }
        for (size_t lane = 0; lane < 4; ++lane)
            std::memcpy (block.samples[lane] + start, block.out[lane], (size_t) length * sizeof (float));
    }

    _mm256_store_pd (block.state[0], z0);
    _mm256_store_pd (block.state[1], z1);
    _mm256_store_pd (block.state[2], z2);
    _mm256_store_pd (block.state[3], z3);
    return std::min (start, numSamples);
}

WideLanes ladderLanes;

bool ladderWideLanes() noexcept
{
    return ladderLanes.inUse();
}
#endif
} // namespace

void LadderFilter::allowWideLanes (bool allowed) noexcept
{
#if QUORVANE_LADDER_LANES
    ladderLanes.allow (allowed);
#else
    (void) allowed;
#endif
}

bool LadderFilter::wideLanesAvailable() noexcept
{
#if QUORVANE_LADDER_LANES
    return WideLanes::processorHasAvx();
#else
    return false;
#endif
}

// The stretch of pairs. The states stay in registers across the stretch, the
// drive and the dry level are read once, and the two channels' saturation
// and mix run side by side. A non-finite result is rare (only a non-finite
// input causes one), so it is looked for once per block of samples: a block
// that had one runs again from its start, sample by sample, with the check
// and the restart from rest where it happens.
struct LadderFilter::PairStretch
{
    static LadderState<DoublePair> loadState (const LadderFilter& left, const LadderFilter& right) noexcept
    {
        return { DoublePair (left.state[0], right.state[0]), DoublePair (left.state[1], right.state[1]),
                 DoublePair (left.state[2], right.state[2]), DoublePair (left.state[3], right.state[3]) };
    }

    static void storeState (const LadderState<DoublePair>& z, LadderFilter& left, LadderFilter& right) noexcept
    {
        for (size_t i = 0; i < 4; ++i)
        {
            left.state[i] = z[i].left();
            right.state[i] = z[i].right();
        }
    }

    // Sample by sample with each channel's own saturation and the check on
    // every sample: what a block with a non-finite result runs again, and
    // what a pair whose drives differ runs throughout.
    static void runChecked (LadderFilter& left, LadderFilter& right, LadderState<DoublePair>& z,
                            const LadderPairCoefficients& k, float* leftSamples, float* rightSamples, int numSamples,
                            float dryLevel) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double leftInput = leftSamples[i], rightInput = rightSamples[i];
            const DoublePair y = run (k, z, DoublePair (leftInput, rightInput));
            double leftOutput = mixWithDry (leftInput, left.saturate (y.left(), outputSaturation), dryLevel);
            double rightOutput = mixWithDry (rightInput, right.saturate (y.right(), outputSaturation), dryLevel);
            if (! std::isfinite (leftOutput))
            {
                for (auto& stage : z)
                    stage = DoublePair (0.0, stage.right());
                leftOutput = 0.0;
            }
            if (! std::isfinite (rightOutput))
            {
                for (auto& stage : z)
                    stage = DoublePair (stage.left(), 0.0);
                rightOutput = 0.0;
            }
            leftSamples[i] = (float) leftOutput;
            rightSamples[i] = (float) rightOutput;
        }
    }

    static constexpr int blockLength = ladderBlockLength;

#if QUORVANE_LADDER_LANES
    // Blocks of at most blockLength samples, each run into a scratch copy and
    // taken only when every result was finite.
    __attribute__ ((flatten)) static void runBlocks (LadderFilter& left, LadderFilter& right, float* leftSamples,
                                                     float* rightSamples, int numSamples, float dryLevel) noexcept
    {
        const LadderPairCoefficients k (left.coefficients);
        auto z = loadState (left, right);
        const float amount = left.drive;
        const auto drive = ladderDriveOf (amount);
        const bool dry = dryLevel > 0.0f;
        alignas (16) float leftOut[blockLength], rightOut[blockLength];

        for (int start = 0; start < numSamples; start += blockLength)
        {
            const int length = std::min (blockLength, numSamples - start);
            float* const l = leftSamples + start;
            float* const r = rightSamples + start;
            const auto saved = z;

            bool finite;
            if (drive == LadderDrive::none)
                finite = dry ? ladderRunBlock<LadderDrive::none, true> (k, z, l, r, leftOut, rightOut, length, outputSaturation, amount, dryLevel)
                             : ladderRunBlock<LadderDrive::none, false> (k, z, l, r, leftOut, rightOut, length, outputSaturation, amount, dryLevel);
            else if (drive == LadderDrive::partial)
                finite = dry ? ladderRunBlock<LadderDrive::partial, true> (k, z, l, r, leftOut, rightOut, length, outputSaturation, amount, dryLevel)
                             : ladderRunBlock<LadderDrive::partial, false> (k, z, l, r, leftOut, rightOut, length, outputSaturation, amount, dryLevel);
            else
                finite = dry ? ladderRunBlock<LadderDrive::full, true> (k, z, l, r, leftOut, rightOut, length, outputSaturation, amount, dryLevel)
                             : ladderRunBlock<LadderDrive::full, false> (k, z, l, r, leftOut, rightOut, length, outputSaturation, amount, dryLevel);

            if (finite)
            {
                std::memcpy (l, leftOut, (size_t) length * sizeof (float));
                std::memcpy (r, rightOut, (size_t) length * sizeof (float));
                continue;
            }

            z = saved;
            runChecked (left, right, z, k, l, r, length, dryLevel);
        }
        storeState (z, left, right);
    }

    // runBlocks on two pairs whose drives act alike (see jointly), block by
    // block in one loop: two registers of two lanes, or one of four where the
    // processor has them. A block where either pair had a non-finite result
    // runs again for each pair on its own, sample by sample, as runBlocks
    // would run it.
    template <LadderDrive drive, bool dry>
    __attribute__ ((flatten)) static void runTwoBlocks (const PairRun& firstRun, const PairRun& secondRun, int numSamples) noexcept
    {
        LadderLane first (firstRun, firstRun.left.coefficients, loadState (firstRun.left, firstRun.right)),
            second (secondRun, secondRun.left.coefficients, loadState (secondRun.left, secondRun.right));
        const float firstAmount = first.pair.left.drive, secondAmount = second.pair.left.drive;

        if (ladderWideLanes())
        {
            runWide<drive, dry> (first, second, firstAmount, secondAmount, numSamples);
        }
        else
        {
            for (int start = 0; start < numSamples; start += blockLength)
            {
                const int length = std::min (blockLength, numSamples - start);
                const auto firstSaved = first.state, secondSaved = second.state;
                if (ladderRunTwoBlocks<drive, dry> (first.coefficients, first.state, first.pair.leftSamples + start,
                                                    first.pair.rightSamples + start, first.leftOut, first.rightOut, firstAmount,
                                                    first.pair.dryLevel, second.coefficients, second.state,
                                                    second.pair.leftSamples + start, second.pair.rightSamples + start,
                                                    second.leftOut, second.rightOut, secondAmount, second.pair.dryLevel, length,
                                                    outputSaturation))
                {
                    for (LadderLane* lane : { &first, &second })
                    {
                        std::memcpy (lane->pair.leftSamples + start, lane->leftOut, (size_t) length * sizeof (float));
                        std::memcpy (lane->pair.rightSamples + start, lane->rightOut, (size_t) length * sizeof (float));
                    }
                    continue;
                }

                first.state = firstSaved;
                second.state = secondSaved;
                runCheckedApart (first, second, start, length);
            }
        }
        storeState (first.state, first.pair.left, first.pair.right);
        storeState (second.state, second.pair.left, second.pair.right);
    }

    // A block of both pairs with a non-finite result, again, each on its own.
    static void runCheckedApart (LadderLane& first, LadderLane& second, int start, int length) noexcept
    {
        for (LadderLane* lane : { &first, &second })
            runChecked (lane->pair.left, lane->pair.right, lane->state, lane->coefficients, lane->pair.leftSamples + start,
                        lane->pair.rightSamples + start, length, lane->pair.dryLevel);
    }

    // The four-lane loop over the stretch, the states held in its lanes until
    // a block with a non-finite result (which runs apart) or the end.
    template <LadderDrive drive, bool dry>
    static void runWide (LadderLane& first, LadderLane& second, float firstAmount, float secondAmount, int numSamples) noexcept
    {
        const LadderQuadCoefficients quad (first.pair.left.coefficients, second.pair.left.coefficients);
        LadderQuadBlock block { { first.pair.leftSamples, first.pair.rightSamples, second.pair.leftSamples, second.pair.rightSamples },
                                { first.leftOut, first.rightOut, second.leftOut, second.rightOut },
                                {},
                                { firstAmount, firstAmount, secondAmount, secondAmount },
                                { 1.0 - firstAmount, 1.0 - firstAmount, 1.0 - secondAmount, 1.0 - secondAmount },
                                { first.pair.dryLevel, first.pair.dryLevel, second.pair.dryLevel, second.pair.dryLevel },
                                { 1.0f - first.pair.dryLevel, 1.0f - first.pair.dryLevel, 1.0f - second.pair.dryLevel,
                                  1.0f - second.pair.dryLevel } };

        for (int start = 0; start < numSamples;)
        {
            for (size_t i = 0; i < 4; ++i)
            {
                block.state[i][0] = first.state[i].left();
                block.state[i][1] = first.state[i].right();
                block.state[i][2] = second.state[i].left();
                block.state[i][3] = second.state[i].right();
            }
            start = ladderRunBlocksWide<drive, dry> (quad, block, start, numSamples, outputSaturation);
            for (size_t i = 0; i < 4; ++i)
            {
                first.state[i] = DoublePair (block.state[i][0], block.state[i][1]);
                second.state[i] = DoublePair (block.state[i][2], block.state[i][3]);
            }
            if (start < numSamples)
            {
                const int length = std::min (blockLength, numSamples - start);
                runCheckedApart (first, second, start, length);
                start += length;
            }
        }
    }

    // Whether two pairs can share the joint loop: each pair's channels have
    // the same drive (as the bank gives them), and the drives and dry mixes of
    // the two take the same branches.
    static bool jointly (const PairRun& first, const PairRun& second) noexcept
    {
        return sameBits (first.left.drive, first.right.drive) && sameBits (second.left.drive, second.right.drive)
            && ladderDriveOf (first.left.drive) == ladderDriveOf (second.left.drive)
            && (first.dryLevel > 0.0f) == (second.dryLevel > 0.0f);
    }

    static void runTwo (const PairRun& first, const PairRun& second, int numSamples) noexcept
    {
        const bool dry = first.dryLevel > 0.0f;
        switch (ladderDriveOf (first.left.drive))
        {
            case LadderDrive::none:
                return dry ? runTwoBlocks<LadderDrive::none, true> (first, second, numSamples)
                           : runTwoBlocks<LadderDrive::none, false> (first, second, numSamples);
            case LadderDrive::partial:
                return dry ? runTwoBlocks<LadderDrive::partial, true> (first, second, numSamples)
                           : runTwoBlocks<LadderDrive::partial, false> (first, second, numSamples);
            case LadderDrive::full:
                return dry ? runTwoBlocks<LadderDrive::full, true> (first, second, numSamples)
                           : runTwoBlocks<LadderDrive::full, false> (first, second, numSamples);
        }
    }
#endif
};

void LadderFilter::processPairRun (LadderFilter& left, LadderFilter& right, float* leftSamples, float* rightSamples,
                                   int numSamples, float dryLevel) noexcept
{
#if QUORVANE_LADDER_LANES
    // Both channels always get the same drive from the bank; a pair whose
    // drives differ still runs right, only sample by sample.
    if (sameBits (left.drive, right.drive))
    {
        PairStretch::runBlocks (left, right, leftSamples, rightSamples, numSamples, dryLevel);
        return;
    }
#endif
    auto z = PairStretch::loadState (left, right);
    PairStretch::runChecked (left, right, z, LadderPairCoefficients (left.coefficients), leftSamples, rightSamples,
                             numSamples, dryLevel);
    PairStretch::storeState (z, left, right);
}

void LadderFilter::processTwoPairRuns (const PairRun& first, const PairRun& second, int numSamples) noexcept
{
#if QUORVANE_LADDER_LANES
    if (PairStretch::jointly (first, second))
    {
        PairStretch::runTwo (first, second, numSamples);
        return;
    }
#endif
    for (const PairRun* pair : { &first, &second })
        processPairRun (pair->left, pair->right, pair->leftSamples, pair->rightSamples, numSamples, pair->dryLevel);
}
