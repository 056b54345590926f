/*
 * Checks two array scans, allFinite and firstMovedTerm, against plain loops that define the right
 * answer. Each test builds an input for every length from 0 to 64, calls the scan and its loop
 * with the same arguments and expects equal results. The loops share no state with the scans, so a
 * change to what either scan promises has to be made in its loop too.
 */
#include "synth/StretchScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr float scanInfinity = std::numeric_limits<float>::infinity();
constexpr float scanNan = std::numeric_limits<float>::quiet_NaN();
constexpr float scanLargest = std::numeric_limits<float>::max();
constexpr float scanTiniest = std::numeric_limits<float>::denorm_min();

bool allFiniteOneByOne (const std::vector<float>& values, int n)
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (values[(size_t) i]))
            return false;
    return true;
}

// Multiplies by amount first and 0.01f second, as float rounding depends on the order. The
// comparison is a plain !=, so -0.0f matches 0.0f, while a NaN on either side counts as moved.
// Returns n when nothing moved.
int firstMovedOneByOne (const std::vector<float>& values, int from, int n, float amount, float held)
{
    for (int i = from; i < n; ++i)
        if (values[(size_t) i] * amount * 0.01f != held)
            return i;
    return n;
}
} // namespace

// Every stretch length up to the voice's longest (so the four-at-a-time part
// and the rest both end everywhere), with one odd value at every place, or
// none: the scan answers as the sample-by-sample loop does.
TEST (StretchScan, AllFiniteAnswersAsEveryValueAskedInTurn)
{
    // Only the infinities and NaNs should make the answer false; the largest, the tiniest and
    // negative zero are finite.
    for (const float odd : { scanInfinity, -scanInfinity, scanNan, -scanNan, scanLargest, -scanLargest, scanTiniest, -0.0f })
    {
        for (int n = 0; n <= 64; ++n)
        {
            // -1 leaves every value at 0.5f, and is the only pass when n is 0.
            for (int at = -1; at < n; ++at)
            {
                std::vector<float> values ((size_t) n, 0.5f);
                if (at >= 0)
                    values[(size_t) at] = odd;
                EXPECT_EQ (stretchscan::allFinite (values.data(), n), allFiniteOneByOne (values, n))
                    << "odd value " << odd << " at " << at << " of " << n;
            }
        }
    }
}

// The filter envelope's term against the cached one: envelopes held, moving
// by less than the term's rounding, moving, jumping, with NaNs, zeros of
// either sign and amounts of 0, negative and huge; every start and length.
TEST (StretchScan, FirstMovedTermIsTheFirstTermTheLoopFindsChanged)
{
    struct Case
    {
        const char* name;
        float amount;
        std::vector<float> (*make) (int n);
    };
    const Case cases[] = {
        { "held", 37.0f, [] (int n) { return std::vector<float> ((size_t) n, 0.25f); } },
        { "amount 0", 0.0f, [] (int n) {
              std::vector<float> v ((size_t) n);
              for (int i = 0; i < n; ++i)
                  v[(size_t) i] = (float) i * 0.01f;
              return v;
          } },
        { "creeping below the rounding", 1.0f, [] (int n) {
              std::vector<float> v ((size_t) n, 0.5f);
              for (int i = 0; i < n; ++i)
                  v[(size_t) i] = i % 3 == 0 ? std::nextafter (0.5f, 1.0f) : 0.5f;
              return v;
          } },
        { "moving", -64.0f, [] (int n) {
              std::vector<float> v ((size_t) n);
              for (int i = 0; i < n; ++i)
                  v[(size_t) i] = 1.0f - (float) i / 64.0f;
              return v;
          } },
        { "signed zeros and a NaN", 100.0f, [] (int n) {
              std::vector<float> v ((size_t) n, 0.0f);
              for (int i = 0; i < n; i += 2)
                  v[(size_t) i] = -0.0f;
              // With held 0 and n 64, a scan from 0 stops at 9, and one from 10 returns 64.
              if (n > 9)
                  v[9] = scanNan;
              return v;
          } },
        { "huge", 1.0e30f, [] (int n) {
              // 1.0e10f * 1.0e30f overflows to infinity and stays there after * 0.01f, so the
              // doubled value at 20 gives the same term and doesn't count as moved.
              std::vector<float> v ((size_t) n, 1.0e10f);
              if (n > 20)
                  v[20] = 2.0e10f;
              return v;
          } },
    };

    // A fixed seed keeps the drawn terms the same on every run.
    std::mt19937 random (11);
    for (const auto& c : cases)
    {
        for (int n = 0; n <= 64; ++n)
        {
            const auto values = c.make (n);
            std::vector<float> helds { 0.0f, -0.0f, scanNan, scanInfinity };
            // Terms taken from the values themselves, computed in the loop's order so that they
            // match exactly. The n > 0 test also keeps the modulo from dividing by zero.
            for (int k = 0; k < 3 && n > 0; ++k)
                helds.push_back (values[(size_t) (random() % (unsigned) n)] * c.amount * 0.01f);

            for (const float held : helds)
                for (int from = 0; from <= n; ++from)
                    EXPECT_EQ (stretchscan::firstMovedTerm (values.data(), from, n, c.amount, held),
                               firstMovedOneByOne (values, from, n, c.amount, held))
                        << c.name << ", held " << held << ", from " << from << " of " << n;
        }
    }
}
