/*
 * Checks envelope curve tables of 5, 500 and 4096 points, reached by two routes. calcLookupTable
 * builds a table that the caller owns, while getSharedTable hands out a raw pointer that is the
 * same from every thread and is not freed here. Both are read with processSample at whole-number
 * positions, so the tests compare the points themselves. Types 1 to 13 have a curve; other numbers
 * must give null from either route.
 */
#include "synth/AdsrLookupTableGenerator.h"
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// numPoints has to match the size the table was built with, because the last index read is
// numPoints - 1.
std::vector<float> pointsOf (const AdsrLookupTableGenerator::Table& table, int numPoints)
{
    std::vector<float> points;
    for (int i = 0; i < numPoints; ++i)
        points.push_back (table.processSample (static_cast<float> (i)));
    return points;
}
} // namespace

TEST (AdsrLookupTableGenerator, EveryCurvePassesThroughItsQuarterPoints)
{
    // A five-point table holds each curve at t = 0, 0.25, 0.5, 0.75 and 1.
    struct Case { int type; const char* name; float points[5]; };
    // The bounce rows follow from one another. Row 13 is row 12 mirrored, so at t = 0.25 it holds
    // 1 - 0.9726562 = 0.0273438. Row 11 starts as row 13 at double speed and half height, so at
    // 0.25 it holds 0.234375 / 2 = 0.1171875.
    const Case cases[] = {
        { 1, "Linear", { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
        { 2, "EaseInSine", { 0.0f, 0.0761205f, 0.2928932f, 0.6173166f, 1.0f } },
        { 3, "EaseInCubic", { 0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f } },
        { 4, "EaseInCirc", { 0.0f, 0.0317542f, 0.1339746f, 0.3385622f, 1.0f } },
        { 5, "EaseInOutSine", { 0.0f, 0.1464466f, 0.5f, 0.8535534f, 1.0f } },
        { 6, "EaseInOutQuart", { 0.0f, 0.03125f, 0.5f, 0.96875f, 1.0f } },
        { 7, "EaseOutCirc", { 0.0f, 0.6614378f, 0.8660254f, 0.9682458f, 1.0f } },
        { 8, "EaseOutExpo", { 0.0f, 0.8232233f, 0.96875f, 0.9944757f, 1.0f } },
        { 9, "EaseOutElastic", { 0.0f, 0.9116117f, 1.015625f, 1.0055243f, 1.0f } },
        { 10, "EaseInOutElastic", { 0.0f, 0.0119694f, 0.5f, 0.9880306f, 1.0f } },
        { 11, "EaseInOutBounce", { 0.0f, 0.1171875f, 0.5f, 0.8828125f, 1.0f } },
        { 12, "EaseOutBounce", { 0.0f, 0.4726562f, 0.765625f, 0.9726562f, 1.0f } },
        { 13, "EaseInBounce", { 0.0f, 0.0273438f, 0.234375f, 0.5273438f, 1.0f } },
    };

    const AdsrLookupTableGenerator generator (5);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto table = generator.calcLookupTable (c.type);
        ASSERT_NE (table, nullptr);

        const auto points = pointsOf (*table, 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR (points[static_cast<size_t> (i)], c.points[i], 2.0e-6f) << "point " << i;
    }
}

TEST (AdsrLookupTableGenerator, FourThousandPointTablesKeepTheirExactValues)
{
    const auto* linear = AdsrLookupTableGenerator::getSharedTable (1);
    ASSERT_NE (linear, nullptr);
    EXPECT_FLOAT_EQ (linear->processSample (2048.0f), 0.50012213f);
    // Equality without tolerance: adding up a rounded step of 1/4095 could drift, so each point
    // has to come from its own index.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (linear->processSample (static_cast<float> (i)), static_cast<float> (i) / 4095.0f) << i;

    const auto outElastic = pointsOf (*AdsrLookupTableGenerator::getSharedTable (9), 4096);
    const auto peak = std::max_element (outElastic.begin(), outElastic.end());
    EXPECT_NEAR (*peak, 1.3731f, 1.0e-4f);
    // Index 552 is t = 552 / 4095 = 0.135, the top of the first overshoot. Neighbouring points are
    // nearly equal there, so one index either way is accepted.
    EXPECT_NEAR (std::distance (outElastic.begin(), peak), 552, 1);

    const auto inOutElastic = pointsOf (*AdsrLookupTableGenerator::getSharedTable (10), 4096);
    const auto [low, high] = std::minmax_element (inOutElastic.begin(), inOutElastic.end());
    EXPECT_NEAR (*low, -0.1183f, 1.0e-4f);
    EXPECT_NEAR (*high, 1.1183f, 1.0e-4f);

    for (const int bounceType : { 11, 12, 13 })
        EXPECT_FLOAT_EQ (AdsrLookupTableGenerator::getSharedTable (bounceType)->processSample (4095.0f), 1.0f) << bounceType;

    const auto* expo = AdsrLookupTableGenerator::getSharedTable (8);
    EXPECT_EQ (expo->processSample (0.0f), 0.0f);
    // One step before the end the curve is still about 0.99902. Its formula gives 1 - 2^-10 =
    // 0.99902 at t = 1 as well, so the last point has to be exactly 1 by a case of its own.
    EXPECT_NEAR (expo->processSample (4094.0f), 0.99902f, 1.0e-5f);
    EXPECT_LT (expo->processSample (4094.0f), 1.0f);
    EXPECT_EQ (expo->processSample (4095.0f), 1.0f);
}

TEST (AdsrLookupTableGenerator, SharedTablesEqualFreshlyBuiltOnes)
{
    const AdsrLookupTableGenerator generator;
    // The literal 4096 in the comparison has to follow sharedTableSize if that changes.
    ASSERT_EQ (generator.getNumPoints(), AdsrLookupTableGenerator::sharedTableSize);

    for (int type = AdsrLookupTableGenerator::firstCurveType; type <= AdsrLookupTableGenerator::lastCurveType; ++type)
    {
        SCOPED_TRACE (type);
        const auto fresh = generator.calcLookupTable (type);
        const auto* shared = AdsrLookupTableGenerator::getSharedTable (type);
        ASSERT_NE (fresh, nullptr);
        ASSERT_NE (shared, nullptr);
        EXPECT_EQ (pointsOf (*fresh, 4096), pointsOf (*shared, 4096));
    }
}

TEST (AdsrLookupTableGenerator, TypesWithoutACurveGiveNoTableAndLeaveTheGeneratorUsable)
{
    const AdsrLookupTableGenerator generator (500);

    // 0 and 14 are the direct neighbours of the valid range, and INT_MIN would overflow in
    // arithmetic such as type - 1.
    for (const int type : { 0, 14, -1, INT_MIN, INT_MAX })
    {
        SCOPED_TRACE (type);
        EXPECT_EQ (generator.calcLookupTable (type), nullptr);
        EXPECT_EQ (AdsrLookupTableGenerator::getSharedTable (type), nullptr);
        EXPECT_EQ (AdsrLookupTableGenerator::curveValue (type, 250.0f, 500), 0.0f);

        const auto next = generator.calcLookupTable (1);
        ASSERT_NE (next, nullptr);
        EXPECT_EQ (next->processSample (499.0f), 1.0f);
    }

    // Each call hands over a table of its own; the generator keeps none.
    const auto first = generator.calcLookupTable (3);
    const auto second = generator.calcLookupTable (3);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Both tables are still alive here, so different addresses prove different objects.
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (pointsOf (*first, 500), pointsOf (*second, 500));
}

TEST (AdsrLookupTableGenerator, SharedTablesAreTheSameObjectsFromEveryThread)
{
    // Sized before any thread starts, so each thread writes only its own element and needs no
    // lock. The joins must come before the comparison.
    std::vector<const AdsrLookupTableGenerator::Table*> seen (8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = AdsrLookupTableGenerator::getSharedTable (6); });
    for (auto& t : threads)
        t.join();

    for (const auto* table : seen)
        EXPECT_EQ (table, AdsrLookupTableGenerator::getSharedTable (6));
}
