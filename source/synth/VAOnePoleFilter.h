#pragma once

#include "synth/Filter.h"

#include <initializer_list>

// One zero-delay-feedback one-pole stage (a trapezoidal integrator) with a
// low-pass or high-pass output: the building block of every filter model. The
// owning model sets the coefficients directly and runs the stage through tick(),
// inline, from its own processSample; the stage never stands alone in the engine.
class VAOnePoleFilter final : public Filter
{
public:
    VAOnePoleFilter();

    // Used on its own the stage is a plain prewarped one-pole at the cutoff.
    void updateCutoff() override;
    void setResonance (double) override {}
    double processSample (double x) override { return tick (x); }
    void reset() override;

    // What this stage contributes to its owner's feedback sum, from the state
    // it holds before it runs in the current sample.
    double feedbackOutput() const noexcept { return beta * (z1 + delta * feedback); }

    double tick (double x) noexcept { return run (gamma * x + feedback); }

    // The diode ladder feeds each stage one more term on top of its input.
    double tick (double x, double extraInput) noexcept { return run (gamma * x + feedback + extraInput); }

    // For stages that keep gamma and a0 at 1 and get no injected feedback (the
    // ladder and Korg-35 stages): the same result without the three operations
    // that change nothing, which shortens the per-sample dependency chain.
    double tickPlain (double x) noexcept
    {
        const double v = (x - z1) * alpha;
        const double lp = v + z1;
        z1 = v + lp;
        return isLowPass ? lp : x - lp;
    }

    // The coefficients (not the state) of the stage in the same place of a twin model.
    void copyCoefficientsFrom (const VAOnePoleFilter& twin) noexcept
    {
        alpha = twin.alpha;
        beta = twin.beta;
        gamma = twin.gamma;
        delta = twin.delta;
        a0 = twin.a0;
    }

    double alpha = 1.0;     // integrator gain G = g / (1 + g)
    double beta = 0.0;      // weight of the state in the owner's feedback sum
    double gamma = 1.0;     // input gain
    double delta = 0.0;     // weight of the injected feedback in feedbackOutput()
    double a0 = 1.0;        // gain inside the integrator
    double feedback = 0.0;  // signal the owner injects into the input
    double z1 = 0.0;        // integrator state
    bool isLowPass = true;

private:
    double run (double in) noexcept
    {
        const double v = (a0 * in - z1) * alpha;
        const double lp = v + z1;
        z1 = v + lp;
        return isLowPass ? lp : in - lp;
    }
};
