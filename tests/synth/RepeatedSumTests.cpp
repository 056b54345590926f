#include "synth/RepeatedSum.h"

#include "synth/OscillatorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

namespace
{
template <typename Real>
Real loopSum (Real x, Real step, int n)
{
    for (int i = 0; i < n; ++i)
        x += step;
    return x;
}

template <typename Real>
bool identicalBits (Real a, Real b)
{
    return std::memcmp (&a, &b, sizeof (Real)) == 0;
}

template <typename Real>
void expectLoopSums (Real x, Real step, int n)
{
    const Real expected = loopSum (x, step, n), got = repeatedSum (x, step, n);
    EXPECT_TRUE (identicalBits (got, expected)) << "x " << x << " step " << step << " n " << n << ": " << got << " vs " << expected;
    if constexpr (std::is_same_v<Real, float>)
    {
        const float quick = repeatedFloatSum (x, step, n);
        EXPECT_TRUE (identicalBits (quick, expected)) << "quick: x " << x << " step " << step << " n " << n << ": " << quick << " vs " << expected;
    }
}

template <typename Real>
Real ulpOf (Real x)
{
    return std::nextafter (x, std::numeric_limits<Real>::infinity()) - x;
}

// The cases where the shortcut could go wrong: a step halfway between two
// multiples of the ulp (the tie goes to the even neighbour, which depends
// on the running sum), sums crossing binades up and down, through zero,
// steps below half an ulp, subnormal, huge and non-finite numbers.
template <typename Real>
void runEdgeCases()
{
    const Real one = 1, u = ulpOf (one);
    const Real inf = std::numeric_limits<Real>::infinity();
    struct Case
    {
        Real x, step;
        int n;
    };
    const Case cases[] = {
        { one, Real (1.5) * u, 1000 },           { one, Real (2.5) * u, 1000 },        { Real (1.75), Real (0.5) * u, 500 },
        { one, Real (0.49) * u, 100000 },        { one, -Real (0.26) * u, 1000 },      { one, -Real (0.25) * u, 1000 },
        { Real (1.9), Real (0.001), 5000 },      { Real (2.1), Real (-0.001), 5000 },  { Real (0.3), Real (-0.0007), 1000 },
        { Real (-0.3), Real (0.0007), 1000 },    { Real (-1.5), Real (-0.01), 300 },   { Real (0), Real (0.1), 64 },
        { Real (-0.0), Real (0.0), 3 },          { Real (5), Real (0), 10 },           { std::numeric_limits<Real>::denorm_min(), Real (1e-30), 100 },
        { Real (1e-35), Real (1e-37), 100 },     { inf, Real (1), 5 },                 { std::numeric_limits<Real>::quiet_NaN(), one, 5 },
        { one, inf, 3 },                         { std::numeric_limits<Real>::max() / 2, std::numeric_limits<Real>::max() / 8, 10 },
        { Real (4095.3), Real (-0.17), 60 },     { Real (0.1), Real (0.17), 60 },      { Real (6.2), Real (3.9e-5), 64 },
        // Sums that end on or next to a binade's edge, up and down.
        { Real (2) - Real (8) * u, u, 8 },       { Real (2) - Real (9) * u, u, 7 },    { one + Real (3) * u, -u, 3 },
        { one + Real (8) * u, -u, 7 },           { -(Real (2) - Real (8) * u), -u, 7 }, { Real (0.5), -u, 7 },
    };
    for (const auto& c : cases)
        for (int n : { 0, 1, 2, 7, c.n })
            expectLoopSums (c.x, c.step, n);

    // Every step size from a fraction of an ulp to a large share of the
    // number, from starts spread over several binades, both signs.
    std::mt19937 random (11);
    std::uniform_real_distribution<double> exponent (-30.0, 4.0), mantissa (1.0, 2.0);
    std::uniform_int_distribution<int> count (1, 3000);
    for (int trial = 0; trial < 20000; ++trial)
    {
        const Real x = Real ((trial % 2 ? -1.0 : 1.0) * std::ldexp (mantissa (random), (int) exponent (random) / 4));
        Real step = Real ((trial % 3 ? 1.0 : -1.0) * std::ldexp (mantissa (random), (int) exponent (random)));
        if (trial % 7 == 0)
            step = Real ((double) (random() % 64) * 0.5) * ulpOf (std::abs (x)) * (trial % 2 ? Real (1) : Real (-1));
        expectLoopSums (x, step, count (random));
        if (::testing::Test::HasFailure())
            return;
    }
}
} // namespace

TEST (RepeatedSum, GivesTheLoopsSumBitForBit)
{
    {
        SCOPED_TRACE ("double");
        runEdgeCases<double>();
    }
    {
        SCOPED_TRACE ("float");
        runEdgeCases<float>();
    }
}

// The wrapped phase of an oscillator: the same phases as stepping it sample
// by sample, across many wraps, for increments tiny to nearly a period.
TEST (RepeatedSum, WrappedSumGivesTheSteppedPhase)
{
    const double period = oscmath::twoPi;
    const auto wrap = [period] (double p) { return oscmath::wrapPhase (p, period); };
    for (double step : { 1.0e-9, 3.9e-5, 0.0123, 1.3, 6.28, 0.0 })
    {
        for (double start : { 0.0, 1.0, 3.14, 6.28318 })
        {
            for (int n : { 1, 5, 64, 100000 })
            {
                double stepped = start;
                for (int i = 0; i < n; ++i)
                    stepped = wrap (stepped + step);
                const double summed = repeatedWrappedSum (start, step, period, n, wrap);
                ASSERT_TRUE (identicalBits (summed, stepped)) << "step " << step << " start " << start << " n " << n;
            }
        }
    }
}
