/*
 * Keeps per-oscillator override values in which NaN marks an entry without one, so reading and
 * comparing both test for it.
 */
#include "processor/ModulatedSpread.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float spreadLeavesOwnValue = std::numeric_limits<float>::quiet_NaN();

// NaN does not equal itself, so without the second test clearing an already empty family would
// report a change each time.
bool sameSpreadEntry (float a, float b) noexcept
{
    return a == b || (std::isnan (a) && std::isnan (b));
}
} // namespace

ModulatedSpread::Values ModulatedSpread::none() noexcept
{
    Values values;
    values.fill (spreadLeavesOwnValue);
    return values;
}

std::array<std::array<RelaxedAtomic<float>, ModulatedSpread::numOscillators>, ModulatedSpread::numFamilies>
ModulatedSpread::emptySpread() noexcept
{
    std::array<std::array<RelaxedAtomic<float>, numOscillators>, numFamilies> empty;
    for (auto& family : empty)
        for (auto& entry : family)
            entry = spreadLeavesOwnValue;
    return empty;
}

float ModulatedSpread::played (Family family, size_t k, float own) const noexcept
{
    // Read once into a local, so the test and the returned value agree even if set() writes in
    // between.
    const float value = spread[family][k];
    return std::isnan (value) ? own : value;
}

bool ModulatedSpread::set (Family family, const Values& values) noexcept
{
    bool changed = false;
    for (size_t k = 0; k < numOscillators; ++k)
    {
        auto& entry = spread[family][k];
        if (sameSpreadEntry (entry, values[k]))
            continue;
        entry = values[k];
        changed = true;
    }
    return changed;
}
