#include "effects/ReverbModulation.h"

#include "effects/ModulationLanes.h"
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <tuple>
#include <type_traits>
#include <utility>

namespace
{
    // Four lanes of the lines' modulation (GCC vector extensions and SSE2
    // at the baseline, every lane's arithmetic that of a scalar).
    using Floats = float __attribute__ ((vector_size (16)));
    using Ints = int __attribute__ ((vector_size (16)));

    template <typename Vector>
    void load (Vector& v, const void* from) noexcept
    {
        std::memcpy (&v, from, sizeof (v));
    }

    template <typename Vector>
    void store (void* to, Vector v) noexcept
    {
        std::memcpy (to, &v, sizeof (v));
    }

    // A step's read slot and share of the slot span on for its read offset
    // from the write position, for any offset: the offset counts in spans,
    // a non-finite one reads whole 0, the whole part is limited to ±1e9
    // slots, and the slot wraps into the ring (or is negative, reading 0,
    // for the most absurd offsets).
    std::pair<int, float> readPosition (double offset, int writeIndex, int ringSize, int span) noexcept
    {
        const auto spans = offset * (1.0 / (double) span);
        const auto limit = 1.0e9 / (double) span;
        const auto wholeSpans = std::isfinite (offset) ? (int) juce::jlimit (-limit, limit, spans) : 0;
        const auto unwrapped = writeIndex + wholeSpans * span;
        const auto index = unwrapped >= 0 && unwrapped < 2 * ringSize ? (unwrapped >= ringSize ? unwrapped - ringSize : unwrapped)
                                                                      : unwrapped % ringSize;
        return { index, (float) (spans - (double) wholeSpans) };
    }
}

namespace
{
    constexpr int reverbLaneCount = 8;
    using UnsignedInts = unsigned __attribute__ ((vector_size (16)));

    // The lines' modulation state, line k in lane k − 1 (the spare lanes all 0).
    struct ModulationLanes
    {
        alignas (32) double smoothingA[reverbLaneCount] {}, smoothingB[reverbLaneCount] {};
        alignas (32) double smoothed[reverbLaneCount] {}, target[reverbLaneCount] {};
        alignas (32) float oscillatorA[reverbLaneCount] {}, oscillatorB[reverbLaneCount] {};
        alignas (32) float coefficient[reverbLaneCount] {}, amplitude[reverbLaneCount] {};
        alignas (32) int writeIndex[reverbLaneCount] {};
        // After a usual run: each lane's largest whole part of an offset.
        alignas (32) int largestWhole[reverbLaneCount] {};
        int ringSize = 0;
        // A read blends slots span apart (a power of two): its offset counts
        // in spans, its whole part is a whole number of them.
        int span = 1, spanShift = 0;
        double perSpan = 1.0;

        // A glide whose next step gives back the offset it holds stays there
        // (target and coefficients hold for the block).
        bool settled() const noexcept
        {
            for (int lane = 0; lane < reverbLaneCount; ++lane)
                if (! (smoothingA[lane] * target[lane] + smoothingB[lane] * smoothed[lane] == smoothed[lane]))
                    return false;
            return true;
        }
    };

    // The usual run of the modulation: every oscillator keeps running (its
    // value within ±2, never restarted) and every read offset's whole part
    // lies between 1 and the ring's length − 1 − span, so that the read falls
    // inside the ring, one subtraction wraps it, and neither of its two slots
    // is the one the step writes. Each lane's arithmetic is that of the checked run,
    // operation for operation; the tests for the unusual are gathered over
    // the run and asked once at its end: false (the lanes' state untouched,
    // the positions written meaningless) if any step was not usual.
    template <bool gliding, bool quadraturePhase>
    bool modulateUsualNarrow (ModulationLanes& lanes, int count, int* readIndices, float* fractions) noexcept
    {
        constexpr int numGroups = reverbLaneCount / 4;

        __m128d a[2 * numGroups], b[2 * numGroups], t[2 * numGroups], s[2 * numGroups];
        Floats c[numGroups], depth[numGroups], oa[numGroups], ob[numGroups];
        Ints w[numGroups], unusual[numGroups], largest[numGroups];
        for (int g = 0; g < numGroups; ++g)
        {
            for (int half = 0; half < 2; ++half)
            {
                const auto lane = 4 * g + 2 * half;
                a[2 * g + half] = _mm_load_pd (lanes.smoothingA + lane);
                b[2 * g + half] = _mm_load_pd (lanes.smoothingB + lane);
                t[2 * g + half] = _mm_load_pd (lanes.target + lane);
                s[2 * g + half] = _mm_load_pd (lanes.smoothed + lane);
            }
            std::memcpy (&c[g], lanes.coefficient + 4 * g, sizeof (Floats));
            std::memcpy (&depth[g], lanes.amplitude + 4 * g, sizeof (Floats));
            std::memcpy (&oa[g], lanes.oscillatorA + 4 * g, sizeof (Floats));
            std::memcpy (&ob[g], lanes.oscillatorB + 4 * g, sizeof (Floats));
            std::memcpy (&w[g], lanes.writeIndex + 4 * g, sizeof (Ints));
            unusual[g] = Ints {};
            largest[g] = Ints {};
        }

        const Ints zero {}, ring = zero + lanes.ringSize;
        const UnsignedInts usualTop = UnsignedInts {} + (unsigned) (lanes.ringSize - 2 - lanes.span);
        const auto perSpan = _mm_set1_pd (lanes.perSpan);
        const auto spanShift = _mm_cvtsi32_si128 (lanes.spanShift);
        const Ints magnitudeBits = zero + 0x7fffffff;
        const auto two = _mm_set1_ps (2.0f);

        for (int n = 0; n < count; ++n)
        {
            for (int g = 0; g < numGroups; ++g)
            {
                w[g] += 1;
                w[g] = w[g] == ring ? zero : w[g];

                const auto next = ob[g] - c[g] * oa[g];
                oa[g] = oa[g] + c[g] * next;
                ob[g] = next;
                // (not within ±2, NaN included: the checked run restarts it)
                unusual[g] |= (Ints) _mm_cmpnle_ps ((__m128) ((Ints) next & magnitudeBits), two);
                const auto modulation = (__m128) (depth[g] * (quadraturePhase ? oa[g] : next));

                __m128i whole[2];
                __m128 fraction[2];
                for (int half = 0; half < 2; ++half)
                {
                    auto& glide = s[2 * g + half];
                    if constexpr (gliding)
                        glide = _mm_add_pd (_mm_mul_pd (a[2 * g + half], t[2 * g + half]), _mm_mul_pd (b[2 * g + half], glide));
                    const auto exact = _mm_add_pd (glide, _mm_cvtps_pd (half == 0 ? modulation : _mm_movehl_ps (modulation, modulation)));
                    const auto spans = _mm_mul_pd (exact, perSpan);
                    const auto wholeSpans = _mm_cvttpd_epi32 (spans);
                    fraction[half] = _mm_cvtpd_ps (_mm_sub_pd (spans, _mm_cvtepi32_pd (wholeSpans)));
                    whole[half] = _mm_sll_epi32 (wholeSpans, spanShift);
                }

                const auto wholes = (Ints) _mm_unpacklo_epi64 (whole[0], whole[1]);
                unusual[g] |= (Ints) ((UnsignedInts) wholes - 1u > usualTop);
                largest[g] = wholes > largest[g] ? wholes : largest[g];
                const auto unwrapped = (Ints) ((UnsignedInts) w[g] + (UnsignedInts) wholes);
                const auto index = unwrapped >= ring ? unwrapped - ring : unwrapped;
                std::memcpy (readIndices + n * reverbLaneCount + 4 * g, &index, sizeof (index));
                _mm_storeu_ps (fractions + n * reverbLaneCount + 4 * g, _mm_movelh_ps (fraction[0], fraction[1]));
            }
        }

        auto anyUnusual = 0;
        for (int g = 0; g < numGroups; ++g)
            anyUnusual |= _mm_movemask_ps ((__m128) unusual[g]);
        if (anyUnusual != 0)
            return false;

        for (int g = 0; g < numGroups; ++g)
        {
            _mm_store_pd (lanes.smoothed + 4 * g, s[2 * g]);
            _mm_store_pd (lanes.smoothed + 4 * g + 2, s[2 * g + 1]);
            std::memcpy (lanes.oscillatorA + 4 * g, &oa[g], sizeof (Floats));
            std::memcpy (lanes.oscillatorB + 4 * g, &ob[g], sizeof (Floats));
            std::memcpy (lanes.largestWhole + 4 * g, &largest[g], sizeof (Ints));
        }
        return true;
    }

    // The same with AVX: the oscillators eight lanes a register, the offsets
    // four. Bit for bit the narrow run's values (the same operations, none fused).
    template <bool gliding, bool quadraturePhase>
    [[gnu::target ("avx")]] bool modulateUsualWide (ModulationLanes& lanes, int count, int* readIndices, float* fractions) noexcept
    {
        __m256d a[2], b[2], t[2], s[2];
        __m128i w[2], unusualWhole[2];
        for (int g = 0; g < 2; ++g)
        {
            a[g] = _mm256_load_pd (lanes.smoothingA + 4 * g);
            b[g] = _mm256_load_pd (lanes.smoothingB + 4 * g);
            t[g] = _mm256_load_pd (lanes.target + 4 * g);
            s[g] = _mm256_load_pd (lanes.smoothed + 4 * g);
            w[g] = _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes.writeIndex + 4 * g));
            unusualWhole[g] = _mm_setzero_si128();
        }
        const auto c = _mm256_load_ps (lanes.coefficient);
        const auto depth = _mm256_load_ps (lanes.amplitude);
        auto oa = _mm256_load_ps (lanes.oscillatorA);
        auto ob = _mm256_load_ps (lanes.oscillatorB);
        auto unusualOscillator = _mm256_setzero_ps();

        const auto ring = _mm_set1_epi32 (lanes.ringSize);
        const auto ringLess1 = _mm_set1_epi32 (lanes.ringSize - 1);
        const auto one = _mm_set1_epi32 (1);
        const auto perSpan = _mm256_set1_pd (lanes.perSpan);
        const auto spanShift = _mm_cvtsi32_si128 (lanes.spanShift);
        const auto magnitudeBits = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
        const auto two = _mm256_set1_ps (2.0f);

        for (int n = 0; n < count; ++n)
        {
            const auto next = _mm256_sub_ps (ob, _mm256_mul_ps (c, oa));
            oa = _mm256_add_ps (oa, _mm256_mul_ps (c, next));
            ob = next;
            unusualOscillator = _mm256_or_ps (unusualOscillator, _mm256_cmp_ps (_mm256_and_ps (next, magnitudeBits), two, _CMP_NLE_UQ));
            const auto modulation = _mm256_mul_ps (depth, quadraturePhase ? oa : next);

            __m128 fraction[2];
            for (int g = 0; g < 2; ++g)
            {
                if constexpr (gliding)
                    s[g] = _mm256_add_pd (_mm256_mul_pd (a[g], t[g]), _mm256_mul_pd (b[g], s[g]));
                const auto exact = _mm256_add_pd (s[g], _mm256_cvtps_pd (g == 0 ? _mm256_castps256_ps128 (modulation)
                                                                                 : _mm256_extractf128_ps (modulation, 1)));
                const auto spans = _mm256_mul_pd (exact, perSpan);
                const auto wholeSpans = _mm256_cvttpd_epi32 (spans);
                fraction[g] = _mm256_cvtpd_ps (_mm256_sub_pd (spans, _mm256_cvtepi32_pd (wholeSpans)));
                const auto whole = _mm_sll_epi32 (wholeSpans, spanShift);

                // (unsigned: a whole part below 1 comes out above the top)
                unusualWhole[g] = _mm_max_epu32 (unusualWhole[g], _mm_sub_epi32 (whole, one));

                // The write slot steps and wraps, the read slot wraps: the
                // smaller as unsigned of a slot and the slot less the ring.
                const auto stepped = _mm_add_epi32 (w[g], one);
                w[g] = _mm_andnot_si128 (_mm_cmpeq_epi32 (stepped, ring), stepped);
                const auto unwrapped = _mm_add_epi32 (w[g], whole);
                const auto index = _mm_min_epu32 (unwrapped, _mm_sub_epi32 (unwrapped, ring));
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (readIndices + n * reverbLaneCount + 4 * g), index);
            }
            _mm256_storeu_ps (fractions + n * reverbLaneCount, _mm256_set_m128 (fraction[1], fraction[0]));
        }

        // Whole parts less 1 all at most the ring's length − 2 − span, unsigned.
        const auto top = _mm_sub_epi32 (ringLess1, _mm_set1_epi32 (1 + lanes.span));
        const auto highest = _mm_max_epu32 (_mm_max_epu32 (unusualWhole[0], unusualWhole[1]), top);
        if (_mm256_movemask_ps (unusualOscillator) != 0 || _mm_movemask_epi8 (_mm_cmpeq_epi32 (highest, top)) != 0xffff)
            return false;

        _mm256_store_pd (lanes.smoothed, s[0]);
        _mm256_store_pd (lanes.smoothed + 4, s[1]);
        _mm256_store_ps (lanes.oscillatorA, oa);
        _mm256_store_ps (lanes.oscillatorB, ob);
        // (every whole part at least 1 here, so its largest less 1 is what
        // the test above kept)
        for (int g = 0; g < 2; ++g)
            _mm_store_si128 (reinterpret_cast<__m128i*> (lanes.largestWhole + 4 * g), _mm_add_epi32 (unusualWhole[g], one));
        return true;
    }

    template <bool wide>
    bool modulateUsual (ModulationLanes& lanes, int count, bool quadraturePhase, int* readIndices, float* fractions) noexcept
    {
        const auto gliding = ! lanes.settled();
        const auto run = [&] (auto glide, auto quadrature)
        {
            if constexpr (wide)
                return modulateUsualWide<decltype (glide)::value, decltype (quadrature)::value> (lanes, count, readIndices, fractions);
            else
                return modulateUsualNarrow<decltype (glide)::value, decltype (quadrature)::value> (lanes, count, readIndices, fractions);
        };

        if (gliding)
            return quadraturePhase ? run (std::true_type {}, std::true_type {}) : run (std::true_type {}, std::false_type {});
        return quadraturePhase ? run (std::false_type {}, std::true_type {}) : run (std::false_type {}, std::false_type {});
    }
}

bool ReverbModulation::modulate (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase, int* readIndices,
                                 float* fractions, unsigned& linesReadingBehind) noexcept
{
    static_assert (numLanes == reverbLaneCount);
    const auto ringSize = lines[0].ringSize;
    const auto span = lines[1].readSpan;
    linesReadingBehind = 0;

    // (with fewer than span + 2 slots no read position avoids the write's)
    if (ringSize >= span + 2 && std::has_single_bit ((unsigned) span))
    {
        ModulationLanes lanes;
        lanes.ringSize = ringSize;
        lanes.span = span;
        lanes.spanShift = std::countr_zero ((unsigned) span);
        lanes.perSpan = 1.0 / (double) span;
        auto sameRing = true;
        for (int k = 1; k < numLines; ++k)
        {
            const auto& line = lines[(size_t) k];
            const auto lane = k - 1;
            lanes.smoothingA[lane] = line.smoothingA;
            lanes.smoothingB[lane] = line.smoothingB;
            lanes.smoothed[lane] = line.smoothedOffset;
            lanes.target[lane] = line.targetOffset;
            lanes.oscillatorA[lane] = line.oscillatorA;
            lanes.oscillatorB[lane] = line.oscillatorB;
            lanes.coefficient[lane] = line.oscillatorCoefficient;
            lanes.amplitude[lane] = line.amplitude;
            lanes.writeIndex[lane] = line.writeIndex;
            sameRing = sameRing && line.ringSize == ringSize && line.readSpan == span;
        }

        const auto usual = sameRing
                        && (modulationlanes::wideLanes()
                                ? modulateUsual<true> (lanes, count, quadraturePhase, readIndices, fractions)
                                : modulateUsual<false> (lanes, count, quadraturePhase, readIndices, fractions));
        if (usual)
        {
            for (int k = 1; k < numLines; ++k)
            {
                auto& line = lines[(size_t) k];
                line.smoothedOffset = lanes.smoothed[k - 1];
                line.oscillatorA = lanes.oscillatorA[k - 1];
                line.oscillatorB = lanes.oscillatorB[k - 1];

                // The step n reads ringSize − whole slots behind its write (and
                // span fewer); the stretch wrote the n slots behind that write.
                if (lanes.largestWhole[k - 1] < ringSize - count - (span - 1))
                    linesReadingBehind |= 1u << (k - 1);
            }
            return true;
        }
    }

    modulateChecked (lines, count, quadraturePhase, readIndices, fractions);
    return false;
}

void ReverbModulation::modulateChecked (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase,
                                    int* readIndices, float* fractions) noexcept
{
    // Each line's state in its lane; the spare lanes stand still at 0.
    alignas (16) double smoothingA[numLanes] {}, smoothingB[numLanes] {}, smoothed[numLanes] {}, target[numLanes] {};
    alignas (16) float oscillatorA[numLanes] {}, oscillatorB[numLanes] {}, coefficient[numLanes] {}, amplitude[numLanes] {};
    alignas (16) int writeIndex[numLanes] {};
    const auto ringSize = lines[0].ringSize;
    const auto span = lines[1].readSpan;

    for (int k = 1; k < numLines; ++k)
    {
        const auto& line = lines[(size_t) k];
        const auto lane = k - 1;
        smoothingA[lane] = line.smoothingA;
        smoothingB[lane] = line.smoothingB;
        smoothed[lane] = line.smoothedOffset;
        target[lane] = line.targetOffset;
        oscillatorA[lane] = line.oscillatorA;
        oscillatorB[lane] = line.oscillatorB;
        coefficient[lane] = line.oscillatorCoefficient;
        amplitude[lane] = line.amplitude;
        writeIndex[lane] = line.writeIndex;
        jassert (line.ringSize == ringSize && line.readSpan == span);
    }

    // The groups of lanes step side by side, sample after sample: each
    // lane's glide and oscillator are chains of their own that overlap.
    // The glide and the offset are in double precision, two lanes a register.
    constexpr int numGroups = numLanes / 4;
    __m128d a[2 * numGroups], b[2 * numGroups], t[2 * numGroups], s[2 * numGroups];
    Floats c[numGroups], depth[numGroups], oa[numGroups], ob[numGroups];
    Ints w[numGroups];
    for (int g = 0; g < numGroups; ++g)
    {
        const auto lane = 4 * g;
        for (int half = 0; half < 2; ++half)
        {
            a[2 * g + half] = _mm_loadu_pd (smoothingA + lane + 2 * half);
            b[2 * g + half] = _mm_loadu_pd (smoothingB + lane + 2 * half);
            t[2 * g + half] = _mm_loadu_pd (target + lane + 2 * half);
            s[2 * g + half] = _mm_loadu_pd (smoothed + lane + 2 * half);
        }
        load (c[g], coefficient + lane);
        load (depth[g], amplitude + lane);
        load (oa[g], oscillatorA + lane);
        load (ob[g], oscillatorB + lane);
        load (w[g], writeIndex + lane);
    }
    const Ints zero {}, ring = zero + ringSize;
    const auto above = _mm_set1_pd (1.0e9), below = _mm_set1_pd (-1.0e9);
    const auto perSpan = _mm_set1_pd (1.0 / (double) span);

    // A glide whose next step gives back the offset it holds has reached its
    // fixed point and keeps it for good (target and coefficients hold for the
    // block): once every lane is there, the glide's steps are skipped. The
    // spare lanes (all 0) sit at theirs from the start; a NaN never does.
    auto settled = true;
    for (int i = 0; i < 2 * numGroups; ++i)
        settled = settled && _mm_movemask_pd (_mm_cmpeq_pd (_mm_add_pd (_mm_mul_pd (a[i], t[i]), _mm_mul_pd (b[i], s[i])), s[i])) == 3;

    const auto steps = [&] (auto gliding)
    {
        for (int n = 0; n < count; ++n)
        {
            for (int g = 0; g < numGroups; ++g)
            {
                w[g] += 1;
                w[g] = w[g] == ring ? zero : w[g];

                // The coupled-form sine, restarted when it has run away.
                const auto next = ob[g] - c[g] * oa[g];
                const auto running = (next >= -2.0f) & (next <= 2.0f);
                oa[g] = running ? oa[g] + c[g] * next : Floats {} + 1.0f;
                ob[g] = running ? next : Floats {};
                const auto modulation = (__m128) (running ? depth[g] * (quadraturePhase ? oa[g] : next) : Floats {});

                // An offset well inside ±1e9 truncates as it is (a lane outside
                // reads 0 until fixed below).
                __m128d exact[2];
                __m128i whole[2];
                __m128 fraction[2];
                auto ordinary = 0;
                for (int half = 0; half < 2; ++half)
                {
                    auto& glide = s[2 * g + half];
                    if constexpr (decltype (gliding)::value)
                        glide = _mm_add_pd (_mm_mul_pd (a[2 * g + half], t[2 * g + half]), _mm_mul_pd (b[2 * g + half], glide));
                    exact[half] = _mm_add_pd (glide, _mm_cvtps_pd (half == 0 ? modulation : _mm_movehl_ps (modulation, modulation)));
                    const auto inside = _mm_and_pd (_mm_cmplt_pd (exact[half], above), _mm_cmpgt_pd (exact[half], below));
                    ordinary |= _mm_movemask_pd (inside) << (2 * half);
                    const auto spans = _mm_mul_pd (exact[half], perSpan);
                    whole[half] = _mm_cvttpd_epi32 (_mm_and_pd (inside, spans));
                    fraction[half] = _mm_cvtpd_ps (_mm_sub_pd (spans, _mm_cvtepi32_pd (whole[half])));
                }

                // The read position lies within a ring's length ahead of the
                // write position except for absurd settings, so one subtraction
                // nearly always gives the remainder.
                const auto unwrapped = w[g] + (Ints) _mm_unpacklo_epi64 (whole[0], whole[1]) * span;
                const auto index = unwrapped >= ring ? unwrapped - ring : unwrapped;
                auto* indices = readIndices + n * numLanes + 4 * g;
                auto* fractionsOut = fractions + n * numLanes + 4 * g;
                store (indices, index);
                _mm_storeu_ps (fractionsOut, _mm_movelh_ps (fraction[0], fraction[1]));

                const auto outside = (unwrapped < 0) | (unwrapped >= ring + ring);
                const auto unusual = (ordinary ^ 15) | _mm_movemask_ps ((__m128) outside);
                if (unusual != 0)
                {
                    double offsets[4];
                    _mm_storeu_pd (offsets, exact[0]);
                    _mm_storeu_pd (offsets + 2, exact[1]);
                    for (int k = 0; k < 4; ++k)
                        if ((unusual >> k) & 1)
                            std::tie (indices[k], fractionsOut[k]) = readPosition (offsets[k], w[g][k], ringSize, span);
                }
            }
        }
    };

    if (settled)
        steps (std::false_type {});
    else
        steps (std::true_type {});

    for (int g = 0; g < numGroups; ++g)
    {
        _mm_storeu_pd (smoothed + 4 * g, s[2 * g]);
        _mm_storeu_pd (smoothed + 4 * g + 2, s[2 * g + 1]);
        store (oscillatorA + 4 * g, oa[g]);
        store (oscillatorB + 4 * g, ob[g]);
    }

    for (int k = 1; k < numLines; ++k)
    {
        auto& line = lines[(size_t) k];
        line.smoothedOffset = smoothed[k - 1];
        line.oscillatorA = oscillatorA[k - 1];
        line.oscillatorB = oscillatorB[k - 1];
    }
}

void ReverbModulation::glidePredelay (ReverbLine& line, int count, int* readIndices, float* fractions) noexcept
{
    // As a lane of modulate whose depth and coefficient are 0: its sine
    // stands still at 0 and adds +0 to the glide.
    jassert (line.amplitude == 0.0f && line.oscillatorCoefficient == 0.0f);

    const auto a = line.smoothingA, b = line.smoothingB, t = line.targetOffset;
    const auto ringSize = line.ringSize;
    auto s = line.smoothedOffset;
    auto w = line.writeIndex;
    const auto settled = a * t + b * s == s;

    // A settled glide gives every step the same offset, so the same whole
    // part and fraction: only the write slot moves. With the whole part
    // between 0 and one ring's length the slot wraps by one subtraction.
    if (settled)
    {
        const auto exact = s + 0.0;
        if (exact < 1.0e9 && exact > -1.0e9)
        {
            const auto whole = (int) exact;
            const auto fraction = (float) (exact - (double) whole);
            if (whole >= 0 && whole <= ringSize)
            {
                for (int n = 0; n < count; ++n)
                {
                    w = w + 1 == ringSize ? 0 : w + 1;
                    const auto unwrapped = w + whole;
                    readIndices[n] = unwrapped >= ringSize ? unwrapped - ringSize : unwrapped;
                    fractions[n] = fraction;
                }
                return;
            }
        }
    }

    for (int n = 0; n < count; ++n)
    {
        w = w + 1 == ringSize ? 0 : w + 1;
        if (! settled)
            s = a * t + b * s;

        const auto exact = s + 0.0;
        if (exact < 1.0e9 && exact > -1.0e9)
        {
            const auto whole = (int) exact;
            const auto unwrapped = w + whole;
            if (unwrapped >= 0 && unwrapped < 2 * ringSize)
            {
                readIndices[n] = unwrapped >= ringSize ? unwrapped - ringSize : unwrapped;
                fractions[n] = (float) (exact - (double) whole);
                continue;
            }
        }

        std::tie (readIndices[n], fractions[n]) = readPosition (exact, w, ringSize, 1);
    }

    line.smoothedOffset = s;
}
