#include "effects/LaneTanh.h"
#include "GoldenOutput.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{
    std::vector<bool> registerWidths()
    {
        std::vector<bool> widths { false };
        if (LaneTanh::wideLanesAvailable())
            widths.push_back (true);
        return widths;
    }

    // Floats ordered as integers: adjacent floats one apart, -0 and +0 equal.
    std::int64_t orderedBits (float x)
    {
        const auto bits = std::bit_cast<std::int32_t> (x);
        return bits < 0 ? -(std::int64_t) (bits & 0x7fffffff) : (std::int64_t) bits;
    }

    // How far the lanes' value is from std::tanh's: 0 when the bits are the
    // same (NaN for NaN counts as the same when both are NaN).
    std::int64_t distance (float lanes, float library)
    {
        if (std::isnan (lanes) || std::isnan (library))
            return std::isnan (lanes) && std::isnan (library) ? 0 : std::numeric_limits<std::int64_t>::max();
        return std::abs (orderedBits (lanes) - orderedBits (library));
    }

    // Every float from first to last (both included), both signs.
    void addEveryFloat (std::vector<float>& values, float first, float last)
    {
        for (auto bits = std::bit_cast<std::uint32_t> (first); bits <= std::bit_cast<std::uint32_t> (last); ++bits)
        {
            values.push_back (std::bit_cast<float> (bits));
            values.push_back (-std::bit_cast<float> (bits));
        }
    }

    // Every float around each of the places where the computation changes
    // path, a stride through all bit patterns (NaNs and infinities among
    // them), and the edge values themselves.
    std::vector<float> sweptInputs()
    {
        std::vector<float> values;
        struct Range { const char* what; float first, last; };
        const Range ranges[] = {
            { "the smallest denormals", 0.0f, 0x1p-140f },
            { "where tanh (x) is x (1 + x)", 0x1.ff0p-56f, 0x1.01p-55f },
            { "where expm1 gives back its tiny argument", 0x1.ff0p-27f, 0x1.01p-26f },
            { "where expm1 starts reducing", 0.170f, 0.177f },
            { "where expm1's k leaves -1", 0.515f, 0.525f },
            { "where tanh takes expm1 (2 |x|)", 0.995f, 1.005f },
            { "where expm1's k reaches 23", 7.78f, 7.82f },
            { "where tanh reaches 1", 8.9f, 9.2f },
            { "where the computation stops at 1", 9.99f, 10.01f },
        };
        for (const auto& range : ranges)
            addEveryFloat (values, range.first, range.last);

        for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 997)
            values.push_back (std::bit_cast<float> ((std::uint32_t) bits));

        constexpr auto infinity = std::numeric_limits<float>::infinity();
        const float edges[] = {
            0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min() * 0.5f,
            std::numeric_limits<float>::min(), 0x1p-55f, 0x1p-26f, 1.0f, -1.0f, 22.0f, 88.0f, 1.0e30f,
            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), infinity, -infinity,
            std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
            std::numeric_limits<float>::signaling_NaN(), std::bit_cast<float> (0x7fc12345u),
        };
        values.insert (values.end(), std::begin (edges), std::end (edges));
        return values;
    }
}

// Where the C library is the one the reference sounds were recorded with,
// every value has std::tanh's bits, NaN payloads included; elsewhere it is
// still within two of its floats (the library's own error is up to two).
TEST (LaneTanh, GivesStdTanhOnEveryFloatNearEachChangeOfPathAndAStrideThroughTheRest)
{
    const auto inputs = sweptInputs();
    const std::int64_t allowed = golden::referencePlatform ? 0 : 2;

    for (const bool flushDenormals : { false, true })
    for (const bool wide : registerWidths())
    {
        SCOPED_TRACE (wide ? "wide lanes" : "four lanes");
        SCOPED_TRACE (flushDenormals ? "denormals flushed" : "default floating-point mode");
        LaneTanh::allowWideLanes (wide);
        std::optional<juce::ScopedNoDenormals> noDenormals;
        if (flushDenormals)
            noDenormals.emplace();

        auto outputs = inputs;
        LaneTanh::apply (outputs.data(), (int) outputs.size());

        int reported = 0;
        std::int64_t mismatches = 0, largest = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            const auto library = std::tanh (inputs[i]);
            const auto d = distance (outputs[i], library);
            const auto sameBits = std::bit_cast<std::uint32_t> (outputs[i]) == std::bit_cast<std::uint32_t> (library);
            if (! sameBits)
                ++mismatches;
            largest = std::max (largest, d);
            if ((d > allowed || (allowed == 0 && ! sameBits)) && reported++ < 8)
                ADD_FAILURE() << std::hexfloat << "tanh (" << inputs[i] << "): " << outputs[i] << ", std::tanh " << library;
        }
        EXPECT_LE (largest, allowed);
        if (golden::referencePlatform)
            EXPECT_EQ (mismatches, 0);
    }
    LaneTanh::allowWideLanes (true);
}

// The registers are filled from any start and the last few samples go
// through a padded one: every length at every start gives each sample what
// it gets alone, and nothing outside the range moves.
TEST (LaneTanh, EveryLengthFromEveryStartGivesEachSampleItsValueAloneAndTouchesNothingElse)
{
    constexpr int maxLength = 41, maxStart = 9, guard = 8;
    std::vector<float> source (maxStart + maxLength + guard);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.37f * (float) i - 6.5f + (i % 3 == 0 ? 1.0e-3f : 0.0f);

    // (each alone with room behind it, so that a write past the end lands
    // in the test's memory and shows in the blocks below)
    std::vector<float> alone (source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        float single[1 + guard] {};
        single[0] = source[i];
        LaneTanh::apply (single, 1);
        alone[i] = single[0];
    }

    for (const bool wide : registerWidths())
    {
        SCOPED_TRACE (wide ? "wide lanes" : "four lanes");
        LaneTanh::allowWideLanes (wide);
        int mismatches = 0;
        for (int start = 0; start < maxStart; ++start)
        for (int length = 0; length <= maxLength; ++length)
        {
            auto block = source;
            LaneTanh::apply (block.data() + start, length);
            for (int i = 0; i < (int) block.size(); ++i)
            {
                const auto expected = i >= start && i < start + length ? alone[(size_t) i] : source[(size_t) i];
                if (std::bit_cast<std::uint32_t> (block[(size_t) i]) != std::bit_cast<std::uint32_t> (expected) && mismatches++ < 8)
                    ADD_FAILURE() << "start " << start << ", length " << length << ", sample " << i;
            }
        }
        EXPECT_EQ (mismatches, 0);
    }
    LaneTanh::allowWideLanes (true);
}
