#include "effects/ReverbModule.h"

#include "effects/EffectMath.h"
#include "effects/ModulationLanes.h"
#include "synth/ReferenceRate.h"
#include "synth/TwoPi.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <tuple>
#include <type_traits>
#include <juce_dsp/juce_dsp.h>

namespace
{
    using Fast = juce::dsp::FastMathApproximations;

    // The network's constants are used as written (not full-precision π).
    constexpr float twoPi = twopi::sixDigits;
    constexpr float pi = 3.14159f;

    // Per line: allpass gain offset; then per channel (0, 1) the length factor m,
    // length offset k, depth factor and rate factor. Line 0 is the predelay.
    struct LineShape
    {
        double gainOffset;
        double lengthFactor[2];
        double lengthOffset[2];
        float depthFactor[2];
        float rateFactor[2];
    };

    constexpr LineShape lineShapes[ReverbModule::numLines] = {
        { 0.0,  { 0.0, 0.0 },     { 0.0, 0.0 },       { 0.0f, 0.0f },     { 0.0f, 0.0f } },
        { 0.33, { 0.94, 0.94 },   { 0.0006, 0.0006 }, { 0.8f, 0.8f },     { 0.4f, 0.4f } },
        { 0.5,  { 0.82, 0.82 },   { 0.0024, 0.0024 }, { 2.0f, 2.0f },     { 0.08f, 0.08f } },
        { 0.32, { 0.97, 0.97 },   { 0.003, 0.003 },   { 1.6f, 1.6f },     { 0.2f, 0.2f } },
        { 0.4,  { 0.86, 0.86 },   { 0.014, 0.014 },   { 0.4f, 0.4f },     { 0.008f, 0.008f } },
        { 0.1,  { 0.71, 0.83 },   { 0.029, 0.017 },   { 2.2f, 2.4f },     { 0.8f, 0.24f } },
        { 0.1,  { 0.88, 0.74 },   { 0.012, 0.026 },   { 1.9f, 1.96f },    { 0.22f, 0.12f } },
        { 0.1,  { 0.96, 0.91 },   { 0.004, 0.009 },   { 1.94f, 1.92f },   { 0.202f, 0.1f } },
        { 0.3,  { 0.978, 0.687 }, { 0.003, 0.033 },   { 1.88f, 1.78f },   { 1.4f, 1.6f } },
    };

    float allpassGain (float decay, double gainOffset) noexcept
    {
        return (float) Fast::tanh (1.25 * ((double) decay + gainOffset));
    }

    float clampUnit (float value, float previous) noexcept
    {
        return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : previous;
    }

    constexpr float ReverbModule::Settings::* settingFields[] = {
        &ReverbModule::Settings::dryWet,          &ReverbModule::Settings::lowPass,
        &ReverbModule::Settings::highPass,        &ReverbModule::Settings::delay,
        &ReverbModule::Settings::delayMultiplier, &ReverbModule::Settings::feedback,
        &ReverbModule::Settings::predelay,        &ReverbModule::Settings::modulationDepth,
        &ReverbModule::Settings::modulationFrequency,
    };
}

//==============================================================================
void ReverbLine::prepare (int rate, float allpassGainValue)
{
    gain = allpassGainValue;
    sampleScale = (float) referencerate::scaleAt ((double) rate);
    ringSize = juce::jmax (1, (int) std::lround (referenceRingSize * referencerate::scaleAt ((double) rate)));
    if ((int) ring.size() != ringSize)
        ring.assign ((size_t) ringSize, 0.0f);
    std::fill (ring.begin(), ring.end(), 0.0f);
    quietWrites.markEmpty (ringSize);
    liveSamples = ringSize;
    writeIndex = lastWritten = 0;

    const auto p = std::exp (-(double) twoPi / (double) rate);
    smoothingA = 1.0 - p;
    smoothingB = p;
    sampleRate = rate;
    increment = 2.0f * pi * 0.1f / (float) rate;
    oscillatorCoefficient = 2.0f * Fast::sin (increment / 2.0f);
    amplitude = 100.0f * sampleScale;

    // A new rate needs a new oscillator coefficient at the next sample.
    cachedDepth = cachedRate = -1.0f;
}

void ReverbLine::beginBlock (float lengthFraction, float depth, float rate) noexcept
{
    targetOffset = (double) ((float) ringSize - (float) ringSize * lengthFraction);

    // (written so that a NaN setting counts as changed; it then gives the same
    // oscillator again)
    if (! (depth == cachedDepth && rate == cachedRate))
    {
        increment = 2.0f * pi * rate / (float) sampleRate;
        oscillatorCoefficient = 2.0f * Fast::sin (increment / 2.0f);
        amplitude = depth * sampleScale;   // the depth is in reference samples
        cachedDepth = depth;
        cachedRate = rate;
    }
}

template <bool wholeRingLive>
[[gnu::always_inline]] inline float ReverbLine::stepOn (float input, int readIndex, float fraction) noexcept
{
    if (++writeIndex == ringSize)
        writeIndex = 0;

    if constexpr (wholeRingLive)
    {
        lastWritten = writeIndex;
        return stepWholeRing<false> (ring.data(), ringSize, writeIndex, gain, input, readIndex, fraction);
    }
    else
    {
        const auto before = read (readIndex, fraction);
        const auto written = gain * before + input;
        ring[(size_t) writeIndex] = written;
        lastWritten = writeIndex;
        if (liveSamples < ringSize)
            ++liveSamples;

        // Only a read that touches the slot just written sees the new value.
        // (readIndex is below ringSize, so its successor only wraps at the end)
        const auto touchesWrite = readIndex == writeIndex || (readIndex + 1 == ringSize ? 0 : readIndex + 1) == writeIndex;
        const auto after = touchesWrite ? read (readIndex, fraction) : before;
        return after - gain * written;
    }
}

template <typename InputOf, typename Take>
void ReverbLine::runWith (int count, const int* readIndices, const float* fractions, int stride, bool wipe, bool readsClear,
                          InputOf&& inputOf, Take&& take) noexcept
{
    // A line once written all the way round stays so until it is emptied;
    // its state then lives in locals for the run (the ring's stores could
    // be the members' for all the compiler knows).
    if (liveSamples >= ringSize && ! wipe)
    {
        auto* const samples = ring.data();
        const auto size = ringSize;
        const auto lineGain = gain;
        auto w = writeIndex;

        const auto steps = [&] (auto clear)
        {
            for (int n = 0; n < count; ++n)
            {
                const auto input = inputOf (n);
                w = w + 1 == size ? 0 : w + 1;
                take (n, stepWholeRing<decltype (clear)::value> (samples, size, w, lineGain, input, readIndices[n * stride],
                                                                 fractions[n * stride]));
            }
        };
        if (readsClear)
            steps (std::true_type {});
        else
            steps (std::false_type {});

        writeIndex = w;
        if (count > 0)
            lastWritten = w;
        return;
    }

    for (int n = 0; n < count; ++n)
    {
        take (n, step (inputOf (n), readIndices[n * stride], fractions[n * stride]));
        if (wipe)
            ring[(size_t) writeIndex] = 0.0f;
    }
}

void ReverbLine::run (const float* input, float* output, int count, const int* readIndices, const float* fractions, int stride,
                      bool wipe, bool readsClear) noexcept
{
    runWith (count, readIndices, fractions, stride, wipe, readsClear, [input] (int n) { return input[n]; },
             [output] (int n, float y) { output[n] = y; });
}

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

    // A step's read slot and share of the next one for its read offset from
    // the write position, for any offset: a non-finite one reads whole 0,
    // the whole part is limited to ±1e9, and the slot wraps into the ring
    // (or is negative, reading 0, for the most absurd offsets).
    std::pair<int, float> readPosition (double offset, int writeIndex, int ringSize) noexcept
    {
        const auto whole = std::isfinite (offset) ? (int) juce::jlimit (-1.0e9, 1.0e9, offset) : 0;
        const auto unwrapped = writeIndex + whole;
        const auto index = unwrapped >= 0 && unwrapped < 2 * ringSize ? (unwrapped >= ringSize ? unwrapped - ringSize : unwrapped)
                                                                      : unwrapped % ringSize;
        return { index, (float) (offset - (double) whole) };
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
        int ringSize = 0;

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
    // lies between 1 and the ring's length − 2, so that the read falls inside
    // the ring, one subtraction wraps it, and neither of its two slots is the
    // one the step writes. Each lane's arithmetic is that of the checked run,
    // operation for operation; the tests for the unusual are gathered over
    // the run and asked once at its end: false (the lanes' state untouched,
    // the positions written meaningless) if any step was not usual.
    template <bool gliding, bool quadraturePhase>
    bool modulateUsualNarrow (ModulationLanes& lanes, int count, int* readIndices, float* fractions) noexcept
    {
        constexpr int numGroups = reverbLaneCount / 4;

        __m128d a[2 * numGroups], b[2 * numGroups], t[2 * numGroups], s[2 * numGroups];
        Floats c[numGroups], depth[numGroups], oa[numGroups], ob[numGroups];
        Ints w[numGroups], unusual[numGroups];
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
        }

        const Ints zero {}, ring = zero + lanes.ringSize;
        const UnsignedInts usualTop = UnsignedInts {} + (unsigned) (lanes.ringSize - 3);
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
                    whole[half] = _mm_cvttpd_epi32 (exact);
                    fraction[half] = _mm_cvtpd_ps (_mm_sub_pd (exact, _mm_cvtepi32_pd (whole[half])));
                }

                const auto wholes = (Ints) _mm_unpacklo_epi64 (whole[0], whole[1]);
                unusual[g] |= (Ints) ((UnsignedInts) wholes - 1u > usualTop);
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
                const auto whole = _mm256_cvttpd_epi32 (exact);
                fraction[g] = _mm256_cvtpd_ps (_mm256_sub_pd (exact, _mm256_cvtepi32_pd (whole)));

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

        // Whole parts less 1 all at most the ring's length − 3, unsigned.
        const auto top = _mm_sub_epi32 (ringLess1, _mm_set1_epi32 (2));
        const auto highest = _mm_max_epu32 (_mm_max_epu32 (unusualWhole[0], unusualWhole[1]), top);
        if (_mm256_movemask_ps (unusualOscillator) != 0 || _mm_movemask_epi8 (_mm_cmpeq_epi32 (highest, top)) != 0xffff)
            return false;

        _mm256_store_pd (lanes.smoothed, s[0]);
        _mm256_store_pd (lanes.smoothed + 4, s[1]);
        _mm256_store_ps (lanes.oscillatorA, oa);
        _mm256_store_ps (lanes.oscillatorB, ob);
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

bool ReverbModule::modulate (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase, int* readIndices,
                             float* fractions) noexcept
{
    static_assert (numLanes == reverbLaneCount);
    const auto ringSize = lines[0].ringSize;

    // (with fewer than three slots no read position avoids the write's)
    if (ringSize >= 3)
    {
        ModulationLanes lanes;
        lanes.ringSize = ringSize;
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
            sameRing = sameRing && line.ringSize == ringSize;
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
            }
            return true;
        }
    }

    modulateChecked (lines, count, quadraturePhase, readIndices, fractions);
    return false;
}

void ReverbModule::modulateChecked (std::array<ReverbLine, numLines>& lines, int count, bool quadraturePhase,
                                    int* readIndices, float* fractions) noexcept
{
    // Each line's state in its lane; the spare lanes stand still at 0.
    alignas (16) double smoothingA[numLanes] {}, smoothingB[numLanes] {}, smoothed[numLanes] {}, target[numLanes] {};
    alignas (16) float oscillatorA[numLanes] {}, oscillatorB[numLanes] {}, coefficient[numLanes] {}, amplitude[numLanes] {};
    alignas (16) int writeIndex[numLanes] {};
    const auto ringSize = lines[0].ringSize;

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
        jassert (line.ringSize == ringSize);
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
                    whole[half] = _mm_cvttpd_epi32 (_mm_and_pd (inside, exact[half]));
                    fraction[half] = _mm_cvtpd_ps (_mm_sub_pd (exact[half], _mm_cvtepi32_pd (whole[half])));
                }

                // The read position lies within a ring's length ahead of the
                // write position except for absurd settings, so one subtraction
                // nearly always gives the remainder.
                const auto unwrapped = w[g] + (Ints) _mm_unpacklo_epi64 (whole[0], whole[1]);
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
                            std::tie (indices[k], fractionsOut[k]) = readPosition (offsets[k], w[g][k], ringSize);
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

void ReverbModule::glidePredelay (ReverbLine& line, int count, int* readIndices, float* fractions) noexcept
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

        std::tie (readIndices[n], fractions[n]) = readPosition (exact, w, ringSize);
    }

    line.smoothedOffset = s;
}

//==============================================================================
void ReverbModule::prepare (double hostSampleRate)
{
    prepared = false;
    clearRequest = true;
    sampleRate = juce::jmax (1, (int) hostSampleRate);

    size = 0.6f;
    lengthMultiplier = 0.1f;
    lowPassCutoff = 3500.0f;
    highPassCutoff = 20.0f;
    modulationDepth = 16.5f;
    modulationRate = 0.75f;
    dampingCutoff = 16000.0f * damping * damping;

    for (int c = 0; c < numChannels; ++c)
    {
        filters[(size_t) c].feedback = 0.5f;

        for (int k = 0; k < numLines; ++k)
            lines[(size_t) c][(size_t) k].prepare (sampleRate, k == 0 ? 0.0f : allpassGain (decay, lineShapes[k].gainOffset));
    }

    updateCoefficients (true);
    prepared = true;
    clearRequest = true;
}

void ReverbModule::setDecay (float newDecay) noexcept
{
    if (! prepared || ! std::isfinite (newDecay))
        return;

    decay = newDecay;
    updateAllpassGains();
}

void ReverbModule::updateAllpassGains() noexcept
{
    for (auto& channel : lines)
        for (int k = 1; k < numLines; ++k)
            channel[(size_t) k].gain = allpassGain (decay, lineShapes[k].gainOffset);
}

void ReverbModule::setParameters (const Settings& incoming) noexcept
{
    if (! prepared)
        return;

    for (auto field : settingFields)
        assignIfFinite (applied.*field, incoming.*field);

    const auto& s = applied;

    dry = clampUnit (1.0f - s.dryWet, dry);
    wet = clampUnit (s.dryWet, wet);
    damping = clampUnit (s.feedback + 0.5f, damping);

    size = s.delay;
    lengthMultiplier = s.delayMultiplier;

    const auto t = juce::jlimit (0.0f, 1.0f, (10.0f * s.delayMultiplier + s.delay - 1.0f) / 10.0f);
    lowPassCutoff = (-0.67f * t * t + t + 0.66f) * s.lowPass;
    highPassCutoff = s.highPass;
    predelay = s.predelay;
    modulationDepth = 50.0f * s.modulationDepth;
    modulationRate = 5.0f * s.modulationFrequency;

    const auto dampingBase = s.feedback + 0.5f;
    dampingCutoff = dampingBase * dampingBase * 16000.0f;

    updateCoefficients (false);
}

void ReverbModule::updateCoefficients (bool dampChannelZeroLess) noexcept
{
    const auto fs = (double) sampleRate;
    const auto onePole = [] (double exponent) { return (float) std::exp (exponent); };

    for (int c = 0; c < numChannels; ++c)
    {
        auto& f = filters[(size_t) c];

        const auto dampingScale = (c == 0 && ! dampChannelZeroLess) ? 0.99 : 1.0;
        // The damping filter sits in a loop of one sample around the first
        // allpass line (its state is subtracted from the line's input, whose
        // output reaches the filter in the same sample), so its coefficient
        // shapes the tail per sample: taken at the reference rate, the tail
        // decays and sounds as loud at every rate.
        const auto pd = onePole (-(double) twoPi * dampingScale * dampingCutoff / referencerate::sampleRate);
        f.dampingA = 1.0f - pd;
        f.dampingB = pd;

        const auto pl = onePole (-(double) twoPi * lowPassCutoff / fs);
        f.lowPassA = 1.0f - pl;
        f.lowPassB = pl;

        const auto ph = Fast::exp (-twoPi * highPassCutoff / (float) sampleRate);
        f.highPassB0 = (1.0f + ph) / 2.0f;
        f.highPassB1 = -(1.0f + ph) / 2.0f;
        f.highPassA1 = ph;
    }
}

std::array<ReverbModule::LineControl, ReverbModule::numLines> ReverbModule::lineControls (int channel) const noexcept
{
    std::array<LineControl, numLines> controls {};
    controls[0] = { predelay, 0.0f, 0.0f };

    const auto multiplier = lengthMultiplier <= 0.01f ? (double) lengthMultiplier + 0.01 : (double) lengthMultiplier;

    for (int k = 1; k < numLines; ++k)
    {
        const auto& shape = lineShapes[k];
        controls[(size_t) k] = { (float) ((double) size * shape.lengthFactor[channel] * multiplier + shape.lengthOffset[channel]),
                                 shape.depthFactor[channel] * modulationDepth,
                                 shape.rateFactor[channel] * modulationRate };
    }

    return controls;
}

void ReverbModule::clearRings() noexcept
{
    for (auto& channel : lines)
        for (auto& line : channel)
            line.clear();
}

void ReverbModule::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! prepared)
        return;

    const auto channels = juce::jmin (numChannels, buffer.getNumChannels());
    const auto numSamples = buffer.getNumSamples();
    const auto outputScale = 7.5 - 2.3 * (double) damping;
    auto blockZeroed = false;
    writtenLastBlock = numSamples;
    channelsWrittenLastBlock = channels;

    if (clearRequest.exchange (false, std::memory_order_relaxed))
    {
        buffer.clear();
        clearRings();
    }

    for (int c = 0; c < channels; ++c)
    {
        auto& channelLines = lines[(size_t) c];
        const auto controls = lineControls (c);

        // The first block after construction is silent and leaves the rings
        // empty: each sample's writes are wiped again right after it.
        if (firstBlock)
            for (auto& line : channelLines)
                line.clear();

        for (int k = 0; k < numLines; ++k)
            channelLines[(size_t) k].beginBlock (controls[(size_t) k].lengthFraction, controls[(size_t) k].depth, controls[(size_t) k].rate);
    }

    // The network line by line over a stretch of samples: each line's
    // per-sample chain (its ring, its modulation) does not wait for the
    // others', only the first allpass line sits in a loop of one sample
    // with the damping filter; the two channels' loops step side by side,
    // each waiting for itself only. Every ring and filter steps exactly as
    // it would sample by sample through the whole network.
    for (int start = 0; start < numSamples; start += stretchLength)
    {
        const auto count = juce::jmin (stretchLength, numSamples - start);
        float input[numChannels][stretchLength], signal[numChannels][stretchLength];
        int readIndices[numChannels][stretchLength * numLanes];
        float fractions[numChannels][stretchLength * numLanes];
        bool readsClear[numChannels] {};

        for (int c = 0; c < channels; ++c)
        {
            auto& channelLines = lines[(size_t) c];
            auto* data = buffer.getWritePointer (c);
            std::copy (data + start, data + start + count, input[c]);
            if (firstBlock)
            {
                // Only the first sample of the first channel reaches the
                // network with its value: the block is emptied after it.
                if (! blockZeroed)
                {
                    for (int other = 0; other < buffer.getNumChannels(); ++other)
                        juce::FloatVectorOperations::clear (buffer.getWritePointer (other), numSamples);

                    blockZeroed = true;
                    std::fill (input[c] + 1, input[c] + count, 0.0f);
                }
                else
                {
                    std::fill (input[c], input[c] + count, 0.0f);
                }
            }

            // The read positions of every line first: the modulation touches
            // no ring, and its lines' chains go side by side.
            int predelayIndices[stretchLength];
            float predelayFractions[stretchLength];
            readsClear[c] = modulate (channelLines, count, c != 0, readIndices[c], fractions[c]);
            glidePredelay (channelLines[0], count, predelayIndices, predelayFractions);

            for (int n = 0; n < count; ++n)
                signal[c][n] = 0.25f * wet * input[c][n];
            channelLines[0].run (signal[c], signal[c], count, predelayIndices, predelayFractions, 1, firstBlock);
        }

        // The filters' states in local copies for the stretch: the rings'
        // stores could be them for all the compiler knows.
        ChannelFilters loops[numChannels];
        for (int c = 0; c < channels; ++c)
            loops[c] = filters[(size_t) c];
        const auto inputOf = [&loops, &signal] (int c, int n)
        {
            auto& loop = loops[c];
            const auto predelayed = signal[c][n];
            loop.dampingState = loop.dampingA * predelayed + loop.dampingB * loop.dampingState;

            const auto high = loop.highPassB0 * predelayed + loop.highPassB1 * loop.highPassInput + loop.highPassA1 * loop.highPassOutput;
            loop.highPassInput = predelayed;
            loop.highPassOutput = high;
            loop.lowPassState = loop.lowPassA * high + loop.lowPassB * loop.lowPassState;
            return loop.lowPassState - loop.feedback;
        };
        const auto take = [&loops, &signal] (int c, int n, float y)
        {
            auto& loop = loops[c];
            loop.dampingState = loop.dampingA * y + loop.dampingB * loop.dampingState;
            loop.feedback = loop.dampingState;
            signal[c][n] = y;
        };

        const auto paired = channels == 2 && ! firstBlock
                         && ReverbLine::runPairWith (lines[0][1], lines[1][1], count, readIndices[0], readIndices[1], fractions[0],
                                                     fractions[1], numLanes, readsClear[0] && readsClear[1], inputOf, take);
        if (! paired)
        {
            for (int c = 0; c < channels; ++c)
                lines[(size_t) c][1].runWith (count, readIndices[c], fractions[c], numLanes, firstBlock, readsClear[c],
                                              [&inputOf, c] (int n) { return inputOf (c, n); },
                                              [&take, c] (int n, float y) { take (c, n, y); });
        }
        for (int c = 0; c < channels; ++c)
            filters[(size_t) c] = loops[c];

        for (int c = 0; c < channels; ++c)
        {
            auto& channelLines = lines[(size_t) c];
            for (int k = 2; k < numLines; ++k)
                channelLines[(size_t) k].run (signal[c], signal[c], count, readIndices[c] + k - 1, fractions[c] + k - 1, numLanes,
                                              firstBlock, readsClear[c]);

            auto* data = buffer.getWritePointer (c);
            for (int n = 0; n < count; ++n)
            {
                const auto result = (double) dry * (double) input[c][n] - (double) signal[c][n] * outputScale;

                if (firstBlock)
                    data[start + n] = 0.0f;
                else if (clearRequest.load (std::memory_order_relaxed) && clearRequest.exchange (false, std::memory_order_relaxed))
                    data[start + n] = 0.0f;
                else
                    data[start + n] = (float) result;
            }
        }
    }

    firstBlock = false;
}

void ReverbModule::followWrites (bool quietInput, float level) noexcept
{
    for (int c = 0; c < channelsWrittenLastBlock; ++c)
        for (auto& line : lines[(size_t) c])
            line.followWrites (writtenLastBlock, quietInput, level);
}

bool ReverbModule::holdsOnlySilence (float level) const noexcept
{
    for (const auto& channel : lines)
        for (const auto& line : channel)
            if (! line.holdsOnlySilence())
                return false;
    for (const auto& f : filters)
        for (float state : { f.dampingState, f.lowPassState, f.highPassInput, f.highPassOutput, f.feedback })
            if (! (std::abs (state) < level))
                return false;
    return true;
}

void ReverbModule::glideOverSilence (juce::int64 numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto controls = lineControls (c);
        for (int k = 0; k < numLines; ++k)
        {
            auto& line = lines[(size_t) c][(size_t) k];
            line.beginBlock (controls[(size_t) k].lengthFraction, controls[(size_t) k].depth, controls[(size_t) k].rate);
            line.glide (numSamples);
        }
    }
}

void ReverbModule::takeClearRequest() noexcept
{
    if (clearRequest.exchange (false, std::memory_order_relaxed))
        clearRings();
}

void ReverbModule::reset() noexcept
{
    clearRings();

    for (auto& channel : lines)
    {
        for (auto& line : channel)
        {
            if (! std::isfinite (line.smoothedOffset))
                line.smoothedOffset = 0.0;

            line.oscillatorA = 1.0f;
            line.oscillatorB = 0.0f;
            line.cachedDepth = line.cachedRate = -1.0f;
        }
    }

    clearFilterStates();
}

void ReverbModule::clearFilterStates() noexcept
{
    for (auto& f : filters)
    {
        f.dampingState = f.lowPassState = 0.0f;
        f.highPassInput = f.highPassOutput = 0.0f;
        f.feedback = 0.0f;
    }
}
