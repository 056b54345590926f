#pragma once

#include "parameters/RelaxedAtomic.h"

#include <array>
#include <cstddef>

// What the voices play of the oscillators' fine tunings, pans, gains, shapes
// and coarse tunings while a macro that spreads over them is modulated: the
// spread of the macro's modulated value, which reaches the voices alone. The
// oscillators' parameters keep the values the host and the user gave them, so
// modulation never shows up as an edit, and once the modulation goes the
// oscillators play their own values again. The oscillator macros write it (on
// the thread of the matrix pass or of the macro's change); the voice settings
// walks and the editor's macro picture read it. Plain values; every entry is
// a relaxed atomic, so a reader sees each whole.
class ModulatedSpread
{
public:
    enum Family : size_t
    {
        fine,
        pan,
        gain,
        shape,
        coarse,
        numFamilies
    };

    static constexpr size_t numOscillators = 7;

    // One family's values; an entry that is not a number leaves that
    // oscillator to its own value.
    using Values = std::array<float, numOscillators>;
    static Values none() noexcept;

    // What oscillator k plays of the family: the modulated spread's value, or
    // its own where the spread holds none.
    float played (Family family, size_t k, float own) const noexcept;

    // Replaces the family's values; true when any entry changed.
    bool set (Family family, const Values& values) noexcept;

    // The family's oscillators play their own values again; true when any
    // entry changed.
    bool clear (Family family) noexcept { return set (family, none()); }

private:
    std::array<std::array<RelaxedAtomic<float>, numOscillators>, numFamilies> spread = emptySpread();

    static std::array<std::array<RelaxedAtomic<float>, numOscillators>, numFamilies> emptySpread() noexcept;
};
