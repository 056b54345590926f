#pragma once

#include <juce_dsp/juce_dsp.h>
#include <memory>

// The thirteen easing curves of the engine, turned into lookup tables.
//
// Envelopes read their attack, decay and release through a curve table, LFOs use
// ten of the curves as their "Table" shapes, and the editor draws envelope and
// LFO pictures from the same curves, so one definition serves sound and drawing.
//
// Curve types are the indices of the envelope curve-shape names: 1 "Linear",
// 2 "EaseInSine", 3 "EaseInCubic", 4 "EaseInCirc", 5 "EaseInOutSine",
// 6 "EaseInOutQuart", 7 "EaseOutCirc", 8 "EaseOutExpo", 9 "EaseOutElastic",
// 10 "EaseInOutElastic", 11 "EaseInOutBounce", 12 "EaseOutBounce",
// 13 "EaseInBounce". Type 0 ("OFF") and every type outside 1 … 13 have no curve:
// they give an empty pointer, never a table.
//
// A table of N points spans the inputs 0 … N − 1 with scale 1, so an integer
// input i lands exactly on point i, which holds curve(i / (N − 1)); fractional
// inputs interpolate linearly. Read it with the clamped `processSample`.
//
// Two ways to get a table:
// - getSharedTable (type): the process-wide table of 4096 points. All thirteen are
//   built once when the library loads, are immutable and are never freed, so any
//   thread may read them at any time and switching curves is a pointer swap with
//   no allocation. Audio-thread owners (envelopes, LFOs) use these.
// - calcLookupTable (type): a new table of the generator's own size that the
//   caller owns (the editor's 500-point envelope preview). It allocates, so call
//   it on the message thread or during set-up, never per sample.
//
// The generator itself keeps no table and is safe to use from several threads.
class AdsrLookupTableGenerator
{
public:
    using Table = juce::dsp::LookupTableTransform<float>;

    static constexpr int firstCurveType = 1;
    static constexpr int lastCurveType = 13;
    static constexpr int sharedTableSize = 4096;

    explicit AdsrLookupTableGenerator (int numPoints = sharedTableSize) noexcept;

    // The number of points of the tables calcLookupTable builds (at least 2).
    int getNumPoints() const noexcept { return numPoints; }

    // A new table of getNumPoints() points for a type in 1 … 13, owned by the
    // caller; an empty pointer for any other type.
    std::unique_ptr<Table> calcLookupTable (int type) const;

    // The shared, immutable 4096-point table of a type in 1 … 13; nullptr for any
    // other type. The pointer stays valid for the life of the process.
    static const Table* getSharedTable (int type) noexcept;

    static bool isCurveType (int type) noexcept { return type >= firstCurveType && type <= lastCurveType; }

    // The value stored at point x (0 … numPoints − 1) of a numPoints-point table of
    // the given type, computed exactly as the tables are filled; 0 for a type
    // outside 1 … 13.
    static float curveValue (int type, float x, int numPoints) noexcept;

private:
    int numPoints;
};
