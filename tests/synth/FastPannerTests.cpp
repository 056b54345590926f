/*
 * Checks that update() turns pan into a left and a right gain, leaving the nearer side at 1 and
 * lowering the other by the distance from centre. The gains and lastPan persist between calls, and
 * an unchanged pan leaves the gains alone.
 */
#include "synth/FastPanner.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST (FastPanner, BalancedLawKeepsTheNearChannelAtUnity)
{
    struct Case { float pan, left, right; };
    // A pan of 0.5 keeps right at 1 and brings left to 1 - 0.5 = 0.5.
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { -1.0f, 1.0f, 0.0f },
        { 1.0f, 0.0f, 1.0f },
        { 0.5f, 0.5f, 1.0f },
        { -0.5f, 1.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        FastPanner panner;
        panner.pan = c.pan;
        panner.update();
        EXPECT_FLOAT_EQ (panner.leftGain, c.left);
        EXPECT_FLOAT_EQ (panner.rightGain, c.right);
        EXPECT_EQ (panner.lastPan, c.pan);
    }
}

TEST (FastPanner, StartsCentredAndRecomputesOnlyOnAChange)
{
    FastPanner panner;
    EXPECT_EQ (panner.leftGain, 1.0f);
    EXPECT_EQ (panner.rightGain, 1.0f);

    panner.pan = 0.5f;
    panner.update();

    // Gains that no law would give show whether the second update did any work.
    panner.leftGain = 7.0f;
    panner.update();
    EXPECT_EQ (panner.leftGain, 7.0f);

    panner.pan = -1.0f;
    panner.update();
    EXPECT_EQ (panner.leftGain, 1.0f);
    EXPECT_EQ (panner.rightGain, 0.0f);
}

TEST (FastPanner, NaNPanRecomputesEveryTimeAndStaysAudible)
{
    FastPanner panner;
    panner.pan = std::numeric_limits<float>::quiet_NaN();

    for (int i = 0; i < 2; ++i)
    {
        // NaN differs even from itself, so a remembered NaN must not count as an unchanged pan;
        // the second pass covers that.
        panner.leftGain = 7.0f;
        panner.update();
        EXPECT_TRUE (std::isfinite (panner.leftGain));
        EXPECT_TRUE (std::isfinite (panner.rightGain));
        EXPECT_NE (panner.leftGain, 7.0f);
    }
}
