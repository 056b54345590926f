#include "synth/AdsrLookupTableGenerator.h"

#include <array>
#include <cmath>

namespace
{
// Each curve gets t = x / (N − 1) in single precision, and also the point
// position x and N − 1 for the one curve that multiplies before dividing.
// The constants are the single-precision values the curves were tuned with;
// the places that step up to double precision do so on purpose, since the
// tables must keep their exact values.
using CurveFunction = float (*) (float t, float x, float lastIndex);

float bounce (float x) noexcept
{
    constexpr float n = 7.5625f;

    if (x < 0.36363637f)
        return n * x * x;

    if (x < 0.72727275f)
    {
        x -= 0.54545456f;
        return n * x * x + 0.75f;
    }

    if (x < 0.90909094f)
    {
        x -= 0.8181818f;
        return n * x * x + 0.9375f;
    }

    x -= 0.95454544f;
    return n * x * x + 0.984375f;
}

float linear (float t, float, float) noexcept { return t; }

float easeInSine (float t, float, float) noexcept { return 1.0f - std::cos (t * 1.5707964f); }

float easeInCubic (float t, float, float) noexcept { return t * t * t; }

float easeInCirc (float t, float, float) noexcept
{
    const auto td = static_cast<double> (t);
    return static_cast<float> (1.0 - std::sqrt (1.0 - td * td));
}

float easeInOutSine (float, float x, float lastIndex) noexcept
{
    return (std::cos (x * 3.1415927f / lastIndex) - 1.0f) * -0.5f;
}

float easeInOutQuart (float t, float, float) noexcept
{
    if (t < 0.5f)
        return 8.0f * t * t * t * t;

    return static_cast<float> (1.0 - 0.5 * std::pow (static_cast<double> (2.0f - 2.0f * t), 4.0));
}

float easeOutCirc (float t, float, float) noexcept
{
    const auto d = static_cast<double> (t - 1.0f);
    return static_cast<float> (std::sqrt (1.0 - d * d));
}

float easeOutExpo (float t, float, float) noexcept
{
    return t == 1.0f ? 1.0f : 1.0f - std::exp2 (-10.0f * t);
}

float easeOutElastic (float t, float, float) noexcept
{
    if (t == 0.0f)
        return 0.0f;
    if (t == 1.0f)
        return 1.0f;

    return std::exp2 (-10.0f * t) * std::sin ((10.0f * t - 0.75f) * 2.0943952f) + 1.0f;
}

float easeInOutElastic (float t, float, float) noexcept
{
    if (t == 0.0f)
        return 0.0f;
    if (t == 1.0f)
        return 1.0f;

    const auto wave = std::sin ((20.0f * t - 11.125f) * 1.3962635f);

    if (t < 0.5f)
        return -0.5f * std::exp2 (20.0f * t - 10.0f) * wave;

    return 0.5f * std::exp2 (-20.0f * t + 10.0f) * wave + 1.0f;
}

float easeInOutBounce (float t, float, float) noexcept
{
    return t < 0.5f ? (1.0f - bounce (1.0f - 2.0f * t)) / 2.0f
                    : (1.0f + bounce (2.0f * t - 1.0f)) / 2.0f;
}

float easeOutBounce (float t, float, float) noexcept { return bounce (t); }

float easeInBounce (float t, float, float) noexcept { return 1.0f - bounce (1.0f - t); }

// Indexed by curve type − 1.
constexpr std::array<CurveFunction, AdsrLookupTableGenerator::lastCurveType> curves {
    linear,         easeInSine,       easeInCubic,     easeInCirc,    easeInOutSine,
    easeInOutQuart, easeOutCirc,      easeOutExpo,     easeOutElastic, easeInOutElastic,
    easeInOutBounce, easeOutBounce,   easeInBounce,
};

void fillTable (AdsrLookupTableGenerator::Table& table, int type, int numPoints)
{
    table.initialise ([type, numPoints] (float x) { return AdsrLookupTableGenerator::curveValue (type, x, numPoints); },
                      0.0f,
                      static_cast<float> (numPoints - 1),
                      static_cast<size_t> (numPoints));
}

// All thirteen 4096-point tables, filled in place (the framework's tables can be
// neither copied nor moved).
struct SharedTables
{
    SharedTables()
    {
        for (int type = AdsrLookupTableGenerator::firstCurveType; type <= AdsrLookupTableGenerator::lastCurveType; ++type)
            fillTable (tables[static_cast<size_t> (type - 1)], type, AdsrLookupTableGenerator::sharedTableSize);
    }

    std::array<AdsrLookupTableGenerator::Table, AdsrLookupTableGenerator::lastCurveType> tables;
};

const SharedTables& sharedTables()
{
    static const SharedTables shared;
    return shared;
}

// Build the shared tables while the library loads, so that the first envelope or
// LFO to ask for one never pays for it on the audio thread.
[[maybe_unused]] const auto& sharedTablesAtLoad = sharedTables();
} // namespace

AdsrLookupTableGenerator::AdsrLookupTableGenerator (int numPointsToUse) noexcept
    : numPoints (juce::jmax (2, numPointsToUse))
{
}

float AdsrLookupTableGenerator::curveValue (int type, float x, int numPointsOfTable) noexcept
{
    if (! isCurveType (type))
        return 0.0f;

    const auto lastIndex = static_cast<float> (juce::jmax (1, numPointsOfTable - 1));
    return curves[static_cast<size_t> (type - 1)] (x / lastIndex, x, lastIndex);
}

std::unique_ptr<AdsrLookupTableGenerator::Table> AdsrLookupTableGenerator::calcLookupTable (int type) const
{
    if (! isCurveType (type))
        return {};

    auto table = std::make_unique<Table>();
    fillTable (*table, type, numPoints);
    return table;
}

const AdsrLookupTableGenerator::Table* AdsrLookupTableGenerator::getSharedTable (int type) noexcept
{
    if (! isCurveType (type))
        return nullptr;

    return &sharedTables().tables[static_cast<size_t> (type - 1)];
}
