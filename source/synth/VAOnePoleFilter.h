#pragma once

#include "synth/Filter.h"

// One zero-delay-feedback one-pole stage (a trapezoidal integrator) with a
// low-pass or high-pass output: the building block of every filter model. The
// models keep their stages' integrator states side by side in their own State
// record and their coefficients in their Coefficients record, and run each
// stage through the functions in `onepole` below, which this class runs too;
// the class itself never stands alone in the engine.
namespace onepole
{
// One integrator step on the state z1 for the (already weighted) input `in`;
// returns the low-pass output. Templates so that the same operations run on a
// double or on a pair of channels side by side.
template <typename Sample, typename Gain>
inline Sample integrate (Sample& z1, Sample in, Gain alpha) noexcept
{
    const Sample v = (in - z1) * alpha;
    const Sample lp = v + z1;
    z1 = v + lp;
    return lp;
}

// A stage that keeps gamma and a0 at 1 and gets no injected feedback (the
// ladder and Korg-35 stages): no operations that would change nothing, which
// keeps the per-sample dependency chain short.
template <typename Sample, typename Gain>
inline Sample lowPass (Sample& z1, Sample x, Gain alpha) noexcept
{
    return integrate (z1, x, alpha);
}

template <typename Sample, typename Gain>
inline Sample highPass (Sample& z1, Sample x, Gain alpha) noexcept
{
    return x - integrate (z1, x, alpha);
}
} // namespace onepole

class VAOnePoleFilter final : public Filter
{
public:
    VAOnePoleFilter();

    // Used on its own the stage is a plain prewarped one-pole at the cutoff.
    void updateCutoff() override;
    void setResonance (double) override {}
    double processSample (double x) override { return tick (x); }
    void reset() override;

    double tick (double x) noexcept
    {
        const double in = gamma * x + feedback;
        const double lp = onepole::integrate (z1, a0 * in, alpha);
        return isLowPass ? lp : in - lp;
    }

    double alpha = 1.0;     // integrator gain G = g / (1 + g)
    double gamma = 1.0;     // input gain
    double a0 = 1.0;        // gain inside the integrator
    double feedback = 0.0;  // signal an owner injects into the input
    double z1 = 0.0;        // integrator state
    bool isLowPass = true;
};
