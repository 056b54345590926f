#pragma once

// The LFO sine's raw values worked out away from the per-sample loop, for
// LfoManager's advance: where its phase runs by exact steps, the phases of
// a run are known ahead, so their raw values can be worked out side by side.
// Every value is the one the per-sample path gives (the same operations in
// the same order). Audio thread; no state.
class LfoSineLanes
{
public:
    // Where `phase = wrap (phase + increment)` runs by exact steps: from a
    // phase in [2^(e-1), 2^e), each addition adds the increment rounded to a
    // multiple of that binade's ulp (`rounded`) for as long as the sums stay
    // inside the binade and below the wrap (the reasoning of repeatedSum), so
    // the phase after j of those steps is phase + j * rounded, exactly.
    // steps (at most maxSteps) is 0 where that cannot be shown.
    struct ExactRun
    {
        double rounded = 0.0;
        int steps = 0;
    };
    static ExactRun exactRun (double phase, double increment, double period, int maxSteps) noexcept;

    // The sine shape's raw value at a phase, as the per-sample path works it out.
    static double raw (double phase) noexcept;

    // The raw values at phases start + j * step, j = 0 … count - 1, into raws,
    // four to a register where wide (the processor must have AVX), else two.
    // The phases must be exact (exactRun): no value waits on the one before.
    static void rawsAlong (double start, double step, int count, double* raws, bool wide) noexcept;

    // The first j < count whose raw value lies more than threshold from held
    // (the per-sample path's comparison); count when none does.
    static int firstBeyond (const double* raws, int count, double held, double threshold) noexcept;
};
