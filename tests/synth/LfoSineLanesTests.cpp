#include "synth/LfoSineLanes.h"

#include "synth/OscManager.h"
#include "synth/OscillatorMath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double cycle = oscmath::twoPi;
}

// Along the run it reports, the phase that steps one addition at a time
// (wrapping as the per-sample path wraps it) is the run's start plus a whole
// number of rounded steps, bit for bit: slow and fast increments, phases
// low and high in the cycle, near a binade's top and next to the wrap.
TEST (LfoSineLanes, ExactRunsMatchThePhaseAddedStepByStep)
{
    const double phases[] = { 1.0e-6, 0.3, 0.9999999, 1.0, 1.9999, 3.0, 3.9999999, 4.0, 6.2, cycle - 1.0e-3 };
    const double increments[] = { 1.0e-9, cycle * 0.02 / 48000.0, cycle / 44100.0, cycle * 1.27 / 48000.0, 1.0e-3 / 3.0 };
    for (const double start : phases)
        for (const double increment : increments)
        {
            const auto run = LfoSineLanes::exactRun (start, increment, cycle, 5000);
            double phase = start;
            for (int j = 1; j <= run.steps; ++j)
            {
                phase = oscmath::wrapPhase (phase + increment, cycle);
                ASSERT_EQ (phase, start + j * run.rounded) << "from " << start << " by " << increment << ", step " << j;
            }
        }
}

// The lanes give the per-sample value bit for bit, in groups of every length,
// at both register widths where the processor has both.
TEST (LfoSineLanes, LanesGiveThePerSampleValues)
{
    std::vector<bool> widths { false };
    if (OscManager::wideLanesAvailable())
        widths.push_back (true);

    const double starts[] = { 1.0e-6, 0.3, 1.5707, 3.0, 3.5, 5.9, 6.28 };
    const double steps[] = { 1.0e-9, cycle / 48000.0, 1.0e-3 };
    for (const bool wide : widths)
        for (const double start : starts)
            for (const double step : steps)
                for (int count = 1; count <= 9; ++count)
                {
                    std::array<double, 9> raws {};
                    LfoSineLanes::rawsAlong (start, step, count, raws.data(), wide);
                    for (int j = 0; j < count; ++j)
                        ASSERT_EQ (raws[(size_t) j], LfoSineLanes::raw (start + j * step))
                            << (wide ? "AVX" : "SSE2") << ", start " << start << ", step " << step << ", " << j << " of " << count;
                }
}
