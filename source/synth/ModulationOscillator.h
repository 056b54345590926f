#pragma once

#include "synth/OscillatorMath.h"
#include "synth/RepeatedSum.h"

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

// The low-frequency modulation source shared by three owners: every LFO
// (LfoManager) drives one as its core, and the chorus and flutter effects each
// run their own to move their delay times. Owners call getNextValue once per
// sample on the audio thread; every call advances the state, so the number and
// order of calls set the modulation speed. The object is single-threaded, owns
// no heap memory and never allocates, locks or blocks after construction.
//
// Twelve shapes, selected by number with setShape. Values are unipolar (about
// 0 … 1) except where noted:
//   0 "Sine", 1 "Tri", 2 "Saw", 3 "Square" (−1 or 1),
//   4 "Drift Sine", 5 "Drift Tri" (0 … about 1.8), 6 "Drift Square" (0 or 1):
//     a triangle whose cycle restarts at a random point, so its period wanders;
//   7 "Sample and Hold": a uniform value held for one cycle;
//   8 "Sine S&H": smoothstep glides between uniform values, through a sine;
//   9 "Nomal S&H": a half-sine bump per cycle scaled by (1 + a gaussian average);
//  10 "Cauchy S&H": smoothstep glides between gaussian values, through a sine;
//  11 "Sine Speed Var": a half-sine bump per cycle whose speed a gaussian average sets.
// A shape number outside 0 … 11 makes getNextValue return its rate unchanged.
//
// Rates are in Hz. A non-finite rate (or one whose step overflows) counts as 0;
// at rate 0 every shape holds its output. An invalid sample rate (0, negative or
// non-finite) also stops the oscillator instead of dividing by zero.
class ModulationOscillator
{
public:
    enum Shape : int
    {
        sine = 0,
        tri,
        saw,
        square,
        driftSine,
        driftTri,
        driftSquare,
        sampleAndHold,
        sineSampleAndHold,
        normalSampleAndHold,
        cauchySampleAndHold,
        sineSpeedVar,
        numShapes
    };

    static constexpr double defaultSampleRate = 44100.0;

    // Phase 0, sample rate 44100 Hz, shape "Sine", generators seeded randomly.
    ModulationOscillator();

    // Advances the selected shape by one sample at `rate` Hz and returns its value.
    // `phaseOffset` (0 … 1) moves the read position back by a quarter of itself in
    // the shapes that use it.
    double getNextValue (double rate, double phaseOffset) noexcept
    {
        return getNextValueOfShape (shape, rate, phaseOffset);
    }

    // One step of the given shape, whatever shape is selected (the LFO drives its
    // core this way). Same rules as getNextValue. The four periodic shapes, which
    // the chorus and flutter run several times a sample, are inline here.
    double getNextValueOfShape (int shapeNumber, double rate, double phaseOffset) noexcept
    {
        const double shift = 0.25 * phaseOffset;

        switch (shapeNumber)
        {
            case sine:
                advanceCycles (cycleIncrement (rate));
                return valueAtPhase<sine> (phase, shift);

            case tri:
                advanceCycles (cycleIncrement (rate));
                return valueAtPhase<tri> (phase, shift);

            case saw:
                advanceCycles (cycleIncrement (rate));
                return valueAtPhase<saw> (phase, shift);

            case square:
                advanceCycles (cycleIncrement (rate));
                return valueAtPhase<square> (phase, shift);

            default:
                return getNextValueOfOtherShape (shapeNumber, rate, phaseOffset);
        }
    }

    // A periodic shape's value at a phase, its read position moved back by
    // shift (a quarter of the phase offset): what getNextValue returns once
    // it has stepped there. Owners that skip stretches of steps evaluate the
    // steps they need from their phases with it.
    template <int periodicShape>
    static double valueAtPhase (double cyclePhase, double shift) noexcept
    {
        static_assert (periodicShape >= sine && periodicShape <= square);
        if constexpr (periodicShape == sine)
            return sineOut (oscmath::twoPi * (cyclePhase - shift));
        else if constexpr (periodicShape == tri)
            return 1.0 - std::abs (2.0 * (cyclePhase - shift) - 1.0);
        else if constexpr (periodicShape == saw)
            return std::abs (cyclePhase - shift);
        else
            return (cyclePhase - shift < 0.5) ? 1.0 : -1.0;
    }

    // The phase step of one getNextValue at the rate, for the periodic shapes.
    double cycleIncrementAt (double rate) const noexcept { return stepIncrement (1.0, rate); }

    // What numSteps steps of a periodic shape do to the state, without their
    // values: for owners that know the values cannot matter on those steps.
    void stepPeriodic (double rate, int numSteps) noexcept
    {
        phase = repeatedWrappedSum (phase, cycleIncrement (rate), 1.0, numSteps,
                                    [] (double p) { return oscmath::wrapUnitPhase (p); });
    }

    void setShape (int newShape) noexcept { shape = newShape; }
    int getShape() const noexcept { return shape; }

    void setSampleRate (double newSampleRate) noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    // Position in the current cycle, 0 … 1.
    void setPhase (double newPhase) noexcept { phase = newPhase; }
    double getPhase() const noexcept { return phase; }

    // Restarts both random generators from a known seed (tests and reproducible renders).
    void setRandomSeed (juce::int64 seed);

    // Back where a new oscillator starts: phase 0 and nothing drawn or held
    // yet. The generators run on, so the random shapes stay random.
    void restart() noexcept;

private:
    // The drifting, random and unknown shapes.
    double getNextValueOfOtherShape (int shapeNumber, double rate, double phaseOffset) noexcept;

    static double sineOut (double x) noexcept
    {
        return 0.5 + 0.5 * juce::dsp::FastMathApproximations::sin (x);
    }

    double stepIncrement (double cyclesPerSecondFactor, double rate) const noexcept
    {
        const double increment = cyclesPerSecondFactor * rate / stepSampleRate;
        return std::isfinite (increment) ? increment : 0.0;
    }

    // stepIncrement (1.0, rate), kept for the last rate: owners pass the same
    // rate sample after sample, and the division would sit on every step's path.
    double cycleIncrement (double rate) noexcept
    {
        const auto rateBits = std::bit_cast<std::uint64_t> (rate);
        if (! cycleIncrementValid || rateBits != cycleIncrementRateBits)
        {
            cycleIncrementValue = stepIncrement (1.0, rate);
            cycleIncrementRateBits = rateBits;
            cycleIncrementValid = true;
        }
        return cycleIncrementValue;
    }

    int advanceCycles (double increment) noexcept
    {
        phase += increment;
        const int startedCycles = phase > 2.0 ? 2 : (phase > 1.0 ? 1 : 0);
        phase = oscmath::wrapUnitPhase (phase);
        return startedCycles;
    }

    void drift (double threshold, double rate) noexcept;
    float gaussianDraw();

    double phase = 0.0;
    double sampleRate = defaultSampleRate;
    double stepSampleRate = defaultSampleRate;   // sampleRate, or +inf when it cannot be divided by
    double cycleIncrementValue = 0.0;
    std::uint64_t cycleIncrementRateBits = 0;
    bool cycleIncrementValid = false;
    juce::Random random;
    std::minstd_rand gaussianEngine;
    std::normal_distribution<float> gaussian { 0.0f, 0.3f };
    double randomValue = 0.0;
    double previousRandomValue = 0.0;
    double heldValue = 0.0;
    double gaussianAverage = 0.0;
    int shape = sine;
};
