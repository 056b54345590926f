/*
 * Checks the tolerant float comparison and the helper that uses it to decide whether a smoothed
 * value gets a new target. Closeness is judged relative to size, with an absolute floor near zero;
 * infinities equal only themselves, and NaN equals nothing.
 */
#include "parameters/FloatCompare.h"
#include <gtest/gtest.h>
#include <limits>

TEST (FloatCompare, ApproximateEqualityFollowsTheRelativeAndAbsoluteTolerances)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { float a, b; bool equal; };
    const Case cases[] = {
        { 1.0f, 1.0f, true },
        { 1.0f, std::nextafter (1.0f, 2.0f), true },
        { 1.0f, 1.0f + 4.0f * FLT_EPSILON, false },
        { -1000.0f, -1000.0f - 100.0f * FLT_EPSILON, true },    // magnitude, not signed max
        { 0.0f, FLT_MIN, true },                                // the absolute floor is inclusive
        { 0.0f, 2.0f * FLT_MIN, false },
        { inf, inf, true },
        { inf, -inf, false },
        { inf, 1.0e30f, false },
        { nan, nan, false },
        { nan, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ (approximatelyEqual (c.a, c.b), c.equal);
        // The arguments are swapped to show that the result does not depend on their order.
        EXPECT_EQ (approximatelyEqual (c.b, c.a), c.equal);
    }
}

TEST (FloatCompare, SmoothedTargetIgnoresTargetsThatAreApproximatelyTheSame)
{
    juce::SmoothedValue<float> smoother;
    // Without a step count a new target would be taken at once, and isSmoothing would stay false
    // whatever the helper did.
    smoother.reset (100);
    smoother.setCurrentAndTargetValue (0.5f);

    // The next float above 0.5 differs from it, so an exact comparison would start a ramp here.
    setSmoothedTarget (smoother, std::nextafter (0.5f, 1.0f));
    EXPECT_FALSE (smoother.isSmoothing());

    setSmoothedTarget (smoother, 0.75f);
    EXPECT_TRUE (smoother.isSmoothing());
    EXPECT_EQ (smoother.getTargetValue(), 0.75f);
}
