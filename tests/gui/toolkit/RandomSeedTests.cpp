/*
 * Checks that a seed is the source's own value when the source works, and a varying fallback when
 * it throws. The sets keep distinct values only, so a size above one proves variation.
 */
#include "gui/toolkit/RandomSeed.h"

#include <gtest/gtest.h>
#include <set>
#include <stdexcept>

TEST (RandomSeed, TakesTheDevicesValueAndFallsBackWhenTheDeviceThrows)
{
    EXPECT_EQ (randomSeedFrom ([] { return 1234u; }), 1234u);

    std::set<std::uint32_t> fallbacks;
    for (int i = 0; i < 8; ++i)
        fallbacks.insert (randomSeedFrom ([]() -> std::uint32_t { throw std::runtime_error ("no entropy source"); }));

    EXPECT_GT (fallbacks.size(), 1u) << "fallback seeds still vary";

    std::set<std::uint32_t> seeds;
    for (int i = 0; i < 8; ++i)
        seeds.insert (randomSeed());
    EXPECT_GT (seeds.size(), 1u);
}
