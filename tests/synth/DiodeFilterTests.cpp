#include "synth/DiodeFilter.h"
#include "FilterTestHelpers.h"

#include <gtest/gtest.h>

using namespace filter_test;

// Each stage also hears its own feedback output, so the ladder keeps its level:
// a held 1.0 settles at (1 + 0.3 K) / (1 + K), 1.0 without resonance.
TEST (DiodeFilter, HeldInputSettlesAtTheResonanceCompensatedLevel)
{
    struct Case { double r; double expected; };
    const Case cases[] = {
        { 0.0, 1.0 },
        { 0.5, (1.0 + 0.3 * 3.2) / (1.0 + 3.2) },
        { 1.0, 0.3946 },                             // K = 6.4
        { 2.0, (1.0 + 0.3 * 12.8) / (1.0 + 12.8) },  // K = 12.8, still below 16
        { 3.0, (1.0 + 0.3 * 16.0) / (1.0 + 16.0) },  // limited to K = 16
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.r);
        DiodeFilter filter;
        configure (filter, 48000.0, 1000.0, c.r);
        EXPECT_NEAR (settledDcLevel (filter), c.expected, 1.0e-4);
    }
}

// The resonance enters per sample: a change is heard at once, with no
// coefficient update.
TEST (DiodeFilter, ResonanceChangeTakesEffectOnTheNextSample)
{
    const auto input = noise (500, 1.0);
    DiodeFilter filter, highResonance;
    configure (filter, 48000.0, 1500.0, 0.2);
    configure (highResonance, 48000.0, 1500.0, 1.5);

    filter.setResonance (1.5);
    EXPECT_EQ (render (filter, input), render (highResonance, input));
}

// Near 20 kHz at 44.1 kHz with strong resonance the ladder stays stable: an
// impulse dies away instead of growing.
TEST (DiodeFilter, StrongResonanceNearTheTopOfTheRangeDecays)
{
    for (double cutoff : { 15000.0, 19000.0, 20000.0 })
    {
        for (double r : { 0.8, 1.0, 2.0, 3.0 })
        {
            SCOPED_TRACE (testing::Message() << cutoff << " Hz, r " << r);
            DiodeFilter filter;
            configure (filter, 44100.0, cutoff, r);

            double early = 0.0, late = 0.0;
            for (int i = 0; i < 20000; ++i)
            {
                const double y = std::abs (filter.processSample (i == 0 ? 1.0 : 0.0));
                if (i < 100)
                    early = std::max (early, y);
                else if (i >= 19000)
                    late = std::max (late, y);
            }
            EXPECT_LT (late, early * 1.0e-6);
        }
    }
}
