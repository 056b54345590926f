// The voice oscillator's set-up, settings and start phase; its per-sample
// generators are inline in the header, which also says who calls what on which thread.
#include "synth/OscManager.h"
#include "synth/WideLanes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <type_traits>

#include <immintrin.h>

namespace
{
using oscmath::pi;

// The seed juce::Random holds after `steps` more draws (any count, negative
// ones too: the generator's period is 2^48): its linear congruential step
// x -> a x + c (mod 2^48) composed with itself by squaring.
juce::int64 seedAfterDraws (juce::int64 seed, juce::int64 steps) noexcept
{
    constexpr std::uint64_t mask = 0xffffffffffffull;
    auto remaining = (std::uint64_t) steps & mask;
    std::uint64_t a = 0x5deece66dull, c = 11, x = (std::uint64_t) seed & mask;
    while (remaining != 0)
    {
        if ((remaining & 1) != 0)
            x = (a * x + c) & mask;
        c = (a * c + c) & mask;
        a = (a * a) & mask;
        remaining >>= 1;
    }
    return (juce::int64) x;
}
} // namespace

OscManager::OscManager()
{
    std::srand (static_cast<unsigned> (std::time (nullptr)));
}

double OscManager::incrementFor (double hz) const noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return 0.0;

    const double increment = (hz + hz) * pi / sampleRate;
    return std::isfinite (increment) ? increment : 0.0;
}

void OscManager::prepareToPlay (double newSampleRate) noexcept
{
    catchUp();
    sampleRate = newSampleRate;
    phaseIncrement = incrementFor (frequency);
}

void OscManager::setFrequency (double hz) noexcept
{
    if (! std::isfinite (hz))
        return;

    if (samplesToCatchUp != 0 && hz != frequency)
        catchUp();
    frequency = hz;
    phaseIncrement = incrementFor (hz);
}

void OscManager::setWaveType (int newWaveType) noexcept
{
    waveType.store (newWaveType, std::memory_order_relaxed);
    if (newWaveType >= 0 && newWaveType < numWaveTypes)
        shape.store (waveTypeToShape[static_cast<size_t> (newWaveType)], std::memory_order_relaxed);
}

void OscManager::setShapeAmount (double newAmount) noexcept
{
    if (! std::isfinite (newAmount))
        return;

    // Whether the split point follows is decided by the generator selected now, not
    // by the one selected when the audio thread takes the amount over.
    if (shape.load (std::memory_order_relaxed) == variableSineGen)
        pendingSkew.post (0.3 + newAmount * (0.7 - 0.3));
    pendingShapeAmount.post (newAmount);
}

void OscManager::catchUp() noexcept
{
    const auto numSamples = samplesToCatchUp;
    samplesToCatchUp = 0;
    if (numSamples <= 0)
        return;

    takePendingShapeAmount();
    const int generator = shape.load (std::memory_order_relaxed);
    const double travelled = (double) numSamples * phaseIncrement;

    if (generator == pulseGen)
    {
        // The width settles at its falling edge, or at once when none is pending.
        const double edge = oscmath::twoPi * shapeAmount;
        if (! pwmPending || travelled >= oscmath::twoPi || (phase < edge && phase + travelled >= edge))
        {
            shapeAmount = static_cast<float> (juce::jlimit (minWidth, maxWidth, shapeAmount));
            pwmPending = false;
        }
    }
    else if (generator == triangleGen)
    {
        shapeAmount = juce::jlimit (minWidth, maxWidth, shapeAmount);
    }

    if (generator == noiseGen)
        random.setSeed (seedAfterDraws (random.getSeed(), numSamples));

    phase = oscmath::wrapPhase (phase + travelled, oscmath::twoPi);

    // The triangle's integrator forgets at its gain per sample (the increment):
    // 18 / gain samples bring what it held below a millionth of a millionth.
    if (generator == triangleGen)
    {
        const double memory = phaseIncrement > 0.0 ? std::ceil (18.0 / std::min (1.0, phaseIncrement)) : (double) warmUpSamples;
        const auto length = (juce::int64) std::min ({ (double) numSamples, memory, (double) warmUpSamples });
        warmUpTriangle ((int) length, length < numSamples);
    }
}

void OscManager::warmUpTriangle (int numSamples, bool fromEmptyMemory) noexcept
{
    if (numSamples <= 0)
        return;

    const double endPhase = phase;
    phase = oscmath::reducePhase (phase - (double) numSamples * phaseIncrement, oscmath::twoPi);
    if (fromEmptyMemory)
        integrator = 0.0;

    // The edge corrections reach at most one increment (dt, normalised) to
    // either side of an edge (t = 0 and t = width); the samples that near
    // one are rendered as render renders them, every run between two such
    // samples is a constant pulse, which the integrator follows as
    // y -> c + (1 - g)^m (y - c).
    const double width = shapeAmount;
    const double dt = phaseIncrement * reciprocalTwoPi;
    const double gain = juce::jlimit (0.0, 1.0, phaseIncrement);
    const double guard = 2.0 * dt + 1.0e-9;
    for (int done = 0; done < numSamples;)
    {
        const double t = phase * reciprocalTwoPi;
        // Normalised distance to the next sample that an edge's correction may touch.
        const double toEdge = (t < width ? width : 1.0) - t - guard;
        const double nearest = std::min (t, std::abs (t - width));
        const auto run = dt > 0.0 && toEdge > 0.0 && nearest > guard
                             ? (int) std::min ((double) (numSamples - done), std::floor (toEdge / dt))
                             : 0;
        if (run < 2)
        {
            float sample;
            generate (&sample, 1, [] (OscManager& o, double tt, double dtt) { return o.triangleValue (tt, dtt); });
            ++done;
            continue;
        }

        const double level = t < width ? 1.0 : -1.0;
        integrator = level + std::pow (1.0 - gain, (double) run) * (integrator - level);
        phase = oscmath::wrapPhase (phase + (double) run * phaseIncrement, oscmath::twoPi);
        done += run;
    }

    phase = endPhase;
}

void OscManager::endRest() noexcept
{
    catchUp();
}

void OscManager::resetPhase() noexcept
{
    catchUp();
    phase = randomPhase.load (std::memory_order_relaxed)
                ? static_cast<double> (static_cast<float> (std::rand()) / 346368350.0f)
                : 0.0;
}

namespace
{
WideLanes sawLanes;

bool wideLanes() noexcept
{
    return sawLanes.inUse();
}
} // namespace

void OscManager::allowWideLanes (bool allowed) noexcept
{
    sawLanes.allow (allowed);
}

bool OscManager::wideLanesAvailable() noexcept
{
    return WideLanes::processorHasAvx();
}

bool OscManager::wideLanesInUse() noexcept
{
    return wideLanes();
}

void OscManager::renderAll (OscManager* const* oscillators, float* const* outs, int count, int numSamples) noexcept
{
    jassert (count <= maxOscillators);
    count = std::min (count, maxOscillators);

    // Each generator is read once: another thread may select a new one while
    // the oscillators render, and it is heard from the next call on.
    std::array<int, maxOscillators> generators {};
    for (int k = 0; k < count; ++k)
    {
        oscillators[k]->prepareRender();
        generators[(size_t) k] = oscillators[k]->shape.load (std::memory_order_relaxed);
    }

    // A stretch of a few samples (a glide renders one at a time) costs more
    // to group than the lanes or pairs save: each oscillator on its own.
    if (numSamples < minimumLaneSamples)
    {
        for (int k = 0; k < count; ++k)
            withWaveform (generators[(size_t) k], [&] (auto waveform) { oscillators[k]->generate (outs[k], numSamples, waveform); });
        return;
    }

    std::array<bool, maxOscillators> rendered {};
    const auto renderGroup = [&] (auto generator)
    {
        constexpr int g = decltype (generator)::value;
        std::array<OscManager*, maxOscillators> group {};
        std::array<float*, maxOscillators> groupOuts {};
        int n = 0;
        for (int k = 0; k < count; ++k)
        {
            if (generators[(size_t) k] != g || ! oscillators[k]->laneReady())
                continue;
            group[(size_t) n] = oscillators[k];
            groupOuts[(size_t) n++] = outs[k];
            rendered[(size_t) k] = true;
        }
        if constexpr (g == sawGen)
        {
            if (n >= 3 && wideLanes())
            {
                if (n <= 4)
                    renderSawLanesWide<1> (group.data(), groupOuts.data(), n, numSamples);
                else
                    renderSawLanesWide<2> (group.data(), groupOuts.data(), n, numSamples);
                return;
            }
        }
        switch ((n + 1) / 2)
        {
            case 1: renderLanes<g, 1> (group.data(), groupOuts.data(), n, numSamples); break;
            case 2: renderLanes<g, 2> (group.data(), groupOuts.data(), n, numSamples); break;
            case 3: renderLanes<g, 3> (group.data(), groupOuts.data(), n, numSamples); break;
            case 4: renderLanes<g, 4> (group.data(), groupOuts.data(), n, numSamples); break;
            default: break;
        }
    };
    renderGroup (std::integral_constant<int, sawGen>());
    renderGroup (std::integral_constant<int, squareGen>());
    renderGroup (std::integral_constant<int, sawSquareGen>());

    int waiting = -1;
    for (int k = 0; k < count; ++k)
    {
        if (rendered[(size_t) k])
            continue;
        if (waiting < 0)
        {
            waiting = k;
            continue;
        }
        generateTwo (*oscillators[waiting], outs[waiting], generators[(size_t) waiting],
                     *oscillators[k], outs[k], generators[(size_t) k], numSamples);
        waiting = -1;
    }
    if (waiting >= 0)
        withWaveform (generators[(size_t) waiting], [&] (auto waveform) { oscillators[waiting]->generate (outs[waiting], numSamples, waveform); });
}

void OscManager::generateTwo (OscManager& a, float* outA, int generatorA, OscManager& b, float* outB, int generatorB,
                              int numSamples) noexcept
{
    if (generatorA != generatorB)
    {
        withWaveform (generatorA, [&] (auto waveform) { a.generate (outA, numSamples, waveform); });
        withWaveform (generatorB, [&] (auto waveform) { b.generate (outB, numSamples, waveform); });
        return;
    }

    withWaveform (generatorA, [&] (auto waveform)
    {
        const double dtA = a.phaseIncrement * reciprocalTwoPi, dtB = b.phaseIncrement * reciprocalTwoPi;
        for (int i = 0; i < numSamples; ++i)
        {
            const double yA = waveform (a, a.phase * reciprocalTwoPi, dtA);
            const double yB = waveform (b, b.phase * reciprocalTwoPi, dtB);
            a.phase = oscmath::wrapPhase (a.phase + a.phaseIncrement, oscmath::twoPi);
            b.phase = oscmath::wrapPhase (b.phase + b.phaseIncrement, oscmath::twoPi);
            outA[i] = static_cast<float> (yA * 0.5);
            outB[i] = static_cast<float> (yB * 0.5);
        }
    });
}

// The values of two lanes away from the edges, each the bits the generator's
// scalar function gives it there: the corrections are exactly 0 and adding
// or subtracting 0 leaves a value as it is, so the lanes compute the
// uncorrected waveform with the scalar code's operations in its order.
// nearEdge marks the lanes within one increment of an edge, whose values
// laneValuesExactly takes from the scalar functions themselves. The phases
// are in [0, 2π), so t is in [0, 1) and t + 0.5 within the pulse's shortcut
// for frac.
template <int generator>
forcedinline __m128d OscManager::laneValues (__m128d t, __m128d dt, __m128d oneMinusDt, __m128d amount, __m128d& nearEdge) noexcept
{
    const __m128d one = _mm_set1_pd (1.0);
    // sawValue: -((2t - 1) - polyBlep (t, dt)); the negation flips the sign bit as the scalar one does.
    const __m128d saw = _mm_xor_pd (_mm_sub_pd (_mm_mul_pd (_mm_set1_pd (2.0), t), one), _mm_set1_pd (-0.0));
    nearEdge = _mm_or_pd (_mm_cmplt_pd (t, dt), _mm_cmpgt_pd (t, oneMinusDt));
    if constexpr (generator == sawGen)
    {
        juce::ignoreUnused (amount);
        return saw;
    }
    else
    {
        // squareValue: bandLimitedPulse (0.5, t + 0.5, t, dt), whose second
        // correction looks at frac (t + 0.5).
        const __m128d shifted = _mm_add_pd (t, _mm_set1_pd (0.5));
        const __m128d fall = _mm_sub_pd (shifted, _mm_and_pd (_mm_cmpge_pd (shifted, one), one));
        nearEdge = _mm_or_pd (nearEdge, _mm_or_pd (_mm_cmplt_pd (fall, dt), _mm_cmpgt_pd (fall, oneMinusDt)));

        const __m128d high = _mm_cmplt_pd (t, _mm_set1_pd (0.5));
        const __m128d square = _mm_or_pd (_mm_and_pd (high, one), _mm_andnot_pd (high, _mm_set1_pd (-1.0)));
        if constexpr (generator == sawSquareGen)
            return _mm_add_pd (_mm_mul_pd (square, amount), _mm_mul_pd (_mm_sub_pd (one, amount), saw));
        else
            return square;
    }
}

template <int generator>
__m128d OscManager::laneValuesExactly (__m128d t, __m128d dt, __m128d amount) noexcept
{
    alignas (16) double ts[2], dts[2], amounts[2], values[2];
    _mm_store_pd (ts, t);
    _mm_store_pd (dts, dt);
    _mm_store_pd (amounts, amount);
    for (size_t lane = 0; lane < 2; ++lane)
    {
        if constexpr (generator == sawGen)
            values[lane] = sawValue (ts[lane], dts[lane]);
        else if constexpr (generator == squareGen)
            values[lane] = squareValue (ts[lane], dts[lane]);
        else
            values[lane] = sawSquareValue (ts[lane], dts[lane], amounts[lane]);
    }
    return _mm_load_pd (values);
}

// Lane l of vector v is oscillator 2v + l; with an odd count the last lane
// repeats the last oscillator, computing the same values and writing them to
// the same place, and its phase is not written back. Every lane does the
// scalar generate's operations in its order: t from the phase, the value,
// the phase step and wrap, the value halved and rounded to float. The
// phases and increments are in [0, 2π) (see laneReady), so the phases stay
// there. One branch per vector and sample, rarely taken, finds the lanes
// near an edge.
template <int generator, int numVectors>
void OscManager::renderLanes (OscManager* const* oscillators, float* const* outs, int count, int numSamples) noexcept
{
    constexpr auto vectors = static_cast<size_t> (numVectors);
    __m128d phase[vectors], increment[vectors], dt[vectors], oneMinusDt[vectors], amount[vectors];
    float* out[vectors][2];
    const auto lane = [count] (int v, int l) { return std::min (2 * v + l, count - 1); };
    for (int v = 0; v < numVectors; ++v)
    {
        const OscManager& a = *oscillators[lane (v, 0)];
        const OscManager& b = *oscillators[lane (v, 1)];
        phase[v] = _mm_set_pd (b.phase, a.phase);
        increment[v] = _mm_set_pd (b.phaseIncrement, a.phaseIncrement);
        dt[v] = _mm_mul_pd (increment[v], _mm_set1_pd (reciprocalTwoPi));
        oneMinusDt[v] = _mm_sub_pd (_mm_set1_pd (1.0), dt[v]);
        amount[v] = _mm_set_pd (b.shapeAmount, a.shapeAmount);
        out[v][0] = outs[lane (v, 0)];
        out[v][1] = outs[lane (v, 1)];
    }

    for (int i = 0; i < numSamples; ++i)
    {
#pragma GCC unroll 4
        for (int v = 0; v < numVectors; ++v)
        {
            const __m128d t = _mm_mul_pd (phase[v], _mm_set1_pd (reciprocalTwoPi));
            __m128d nearEdge;
            __m128d half;
            if constexpr (generator == sawGen)
            {
                // Away from the edges the saw's value halved, -(2t - 1) / 2,
                // is -(t - 1/2) to the bit: 2t and the halving are exact, and
                // rounding 2 (t - 1/2) gives twice the rounded t - 1/2 (a
                // zero included). Two multiplications fewer a sample.
                nearEdge = _mm_or_pd (_mm_cmplt_pd (t, dt[v]), _mm_cmpgt_pd (t, oneMinusDt[v]));
                half = _mm_xor_pd (_mm_sub_pd (t, _mm_set1_pd (0.5)), _mm_set1_pd (-0.0));
                if (_mm_movemask_pd (nearEdge) != 0) [[unlikely]]
                    half = _mm_mul_pd (laneValuesExactly<generator> (t, dt[v], amount[v]), _mm_set1_pd (0.5));
            }
            else
            {
                __m128d y = laneValues<generator> (t, dt[v], oneMinusDt[v], amount[v], nearEdge);
                if (_mm_movemask_pd (nearEdge) != 0) [[unlikely]]
                    y = laneValuesExactly<generator> (t, dt[v], amount[v]);
                half = _mm_mul_pd (y, _mm_set1_pd (0.5));
            }
            phase[v] = oscmath::wrapPhaseLanes (_mm_add_pd (phase[v], increment[v]), oscmath::twoPi);
            const __m128 values = _mm_cvtpd_ps (half);
            _mm_store_ss (out[v][0] + i, values);
            _mm_store_ss (out[v][1] + i, _mm_shuffle_ps (values, values, 1));
        }
    }

    for (int v = 0; v < numVectors; ++v)
    {
        alignas (16) double phases[2];
        _mm_store_pd (phases, phase[v]);
        oscillators[lane (v, 0)]->phase = phases[0];
        if (2 * v + 1 < count)
            oscillators[lane (v, 1)]->phase = phases[1];
    }
}

namespace
{
// sawValue (t, dt) * 0.5 in four lanes, each lane with the scalar code's
// operations in its order (polyBlep's two corrections both worked out and
// the one the lane's t asks for kept, 0 away from the edges), so each
// lane's bits are the scalar ones wherever its t lies in [0, 1).
[[gnu::target ("avx")]] forcedinline __m256d sawHalvesWide (__m256d t, __m256d dt, __m256d oneMinusDt) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0), two = _mm256_set1_pd (2.0);
    const __m256d rising = _mm256_cmp_pd (t, dt, _CMP_LT_OQ);
    const __m256d falling = _mm256_andnot_pd (rising, _mm256_cmp_pd (t, oneMinusDt, _CMP_GT_OQ));
    // t less 0 is t: the rising lanes divide t, the others t - 1.
    const __m256d x = _mm256_div_pd (_mm256_sub_pd (t, _mm256_andnot_pd (rising, one)), dt);
    const __m256d square = _mm256_mul_pd (x, x), twice = _mm256_mul_pd (two, x);
    const __m256d risingBlep = _mm256_sub_pd (_mm256_sub_pd (twice, square), one);
    const __m256d fallingBlep = _mm256_add_pd (_mm256_add_pd (square, twice), one);
    const __m256d blep = _mm256_or_pd (_mm256_and_pd (rising, risingBlep), _mm256_and_pd (falling, fallingBlep));
    const __m256d value = _mm256_xor_pd (_mm256_sub_pd (_mm256_sub_pd (_mm256_mul_pd (two, t), one), blep), _mm256_set1_pd (-0.0));
    return _mm256_mul_pd (value, _mm256_set1_pd (0.5));
}
} // namespace

// renderLanes' saw path with four lanes to a vector: lane l of vector v is
// oscillator 4v + l, the lanes past the last oscillator repeating it (their
// phases are not written back, their values go where the last oscillator's
// go). Every operation is the one renderLanes does on two lanes
// (multiplications, subtractions, comparisons and the rounding to float,
// none fused), so each lane gets the bits the scalar saw gives. One
// branch a sample, rarely taken, finds the samples where any lane is near
// an edge or wraps; there sawHalvesWide gives every lane its exact value
// without leaving the registers, and the wrap subtracts its period (a lane
// that does not wrap subtracts 0, which leaves its phase as it is). Each sample's four values go to a row at once and
// every four samples' rows, turned, to the oscillators' buffers: four
// scattered single stores a vector and sample bound the loop.
template <int numVectors>
void OscManager::renderSawLanesWide (OscManager* const* oscillators, float* const* outs, int count, int numSamples) noexcept
{
    constexpr auto vectors = static_cast<size_t> (numVectors);
    __m256d phase[vectors], increment[vectors], dt[vectors], oneMinusDt[vectors], edgeBound[vectors];
    float* out[vectors][4];
    const auto lane = [count] (int v, int l) { return std::min (4 * v + l, count - 1); };
    // A lane is near an edge (t < dt or t > 1 - dt) only where |t - 1/2|,
    // which the value needs anyway, passes 1/2 - dt; the margin, far above
    // the roundings of either test, lets one comparison stand for both. A
    // sample it flags in vain takes the exact values, which are its bits too.
    constexpr double edgeMargin = 1.0e-9;
    for (int v = 0; v < numVectors; ++v)
    {
        const OscManager* o[4] = { oscillators[lane (v, 0)], oscillators[lane (v, 1)], oscillators[lane (v, 2)], oscillators[lane (v, 3)] };
        phase[v] = _mm256_set_pd (o[3]->phase, o[2]->phase, o[1]->phase, o[0]->phase);
        increment[v] = _mm256_set_pd (o[3]->phaseIncrement, o[2]->phaseIncrement, o[1]->phaseIncrement, o[0]->phaseIncrement);
        dt[v] = _mm256_mul_pd (increment[v], _mm256_set1_pd (reciprocalTwoPi));
        oneMinusDt[v] = _mm256_sub_pd (_mm256_set1_pd (1.0), dt[v]);
        edgeBound[v] = _mm256_sub_pd (_mm256_sub_pd (_mm256_set1_pd (0.5), dt[v]), _mm256_set1_pd (edgeMargin));
        for (int l = 0; l < 4; ++l)
            out[v][l] = outs[lane (v, l)];
    }

    constexpr int rowsPerPass = 64;
    alignas (16) float rows[rowsPerPass][vectors][4];
    const __m256d period = _mm256_set1_pd (oscmath::twoPi);
    for (int start = 0; start < numSamples; start += rowsPerPass)
    {
        const int length = std::min (rowsPerPass, numSamples - start);
        for (int i = 0; i < length; ++i)
        {
            __m256d half[vectors], stepped[vectors], unusual = _mm256_setzero_pd();
#pragma GCC unroll 2
            for (int v = 0; v < numVectors; ++v)
            {
                const __m256d t = _mm256_mul_pd (phase[v], _mm256_set1_pd (reciprocalTwoPi));
                const __m256d fromMiddle = _mm256_sub_pd (t, _mm256_set1_pd (0.5));
                const __m256d nearEdge = _mm256_cmp_pd (_mm256_andnot_pd (_mm256_set1_pd (-0.0), fromMiddle), edgeBound[v], _CMP_GT_OQ);
                half[v] = _mm256_xor_pd (fromMiddle, _mm256_set1_pd (-0.0));
                stepped[v] = _mm256_add_pd (phase[v], increment[v]);
                unusual = _mm256_or_pd (unusual, _mm256_or_pd (nearEdge, _mm256_cmp_pd (stepped[v], period, _CMP_GE_OQ)));
            }
            // Lanes near an edge or at a wrap are rare (and mostly the same
            // samples: a wrap comes next to an edge); where one is, every
            // vector takes the exact values and the wrap, all lanes at once.
            // Everywhere else the next phase is the sum alone, so the chain
            // from sample to sample is one addition.
            if (_mm256_movemask_pd (unusual) != 0) [[unlikely]]
            {
#pragma GCC unroll 2
                for (int v = 0; v < numVectors; ++v)
                {
                    half[v] = sawHalvesWide (_mm256_mul_pd (phase[v], _mm256_set1_pd (reciprocalTwoPi)), dt[v], oneMinusDt[v]);
                    stepped[v] = _mm256_sub_pd (stepped[v], _mm256_and_pd (_mm256_cmp_pd (stepped[v], period, _CMP_GE_OQ), period));
                }
            }
#pragma GCC unroll 2
            for (int v = 0; v < numVectors; ++v)
            {
                phase[v] = stepped[v];
                _mm_store_ps (rows[i][v], _mm256_cvtpd_ps (half[v]));
            }
        }

        for (int v = 0; v < numVectors; ++v)
        {
            int i = 0;
            for (; i + 4 <= length; i += 4)
            {
                __m128 r0 = _mm_load_ps (rows[i][v]), r1 = _mm_load_ps (rows[i + 1][v]);
                __m128 r2 = _mm_load_ps (rows[i + 2][v]), r3 = _mm_load_ps (rows[i + 3][v]);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                _mm_storeu_ps (out[v][0] + start + i, r0);
                _mm_storeu_ps (out[v][1] + start + i, r1);
                _mm_storeu_ps (out[v][2] + start + i, r2);
                _mm_storeu_ps (out[v][3] + start + i, r3);
            }
            for (; i < length; ++i)
                for (int l = 0; l < 4; ++l)
                    out[v][l][start + i] = rows[i][v][l];
        }
    }

    for (int v = 0; v < numVectors; ++v)
    {
        alignas (32) double phases[4];
        _mm256_store_pd (phases, phase[v]);
        for (int l = 0; l < 4; ++l)
            if (4 * v + l < count)
                oscillators[4 * v + l]->phase = phases[l];
    }
}
