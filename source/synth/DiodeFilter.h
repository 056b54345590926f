#pragma once

#include "synth/VAOnePoleFilter.h"

#include <array>

// Everything a diode coefficient recompute produces. Stage arrays are in signal
// order; the defaults are the stages' construction values.
struct DiodeCoefficients
{
    double alpha = 1.0;                           // every stage's integrator gain g / (1 + g)
    std::array<double, 4> beta { 0.0, 0.0, 0.0, 0.0 };    // weight of a stage's state in its feedback output
    std::array<double, 4> gamma { 1.0, 1.0, 1.0, 1.0 };   // stage input gains
    std::array<double, 4> delta { 0.0, 0.0, 0.0, 0.0 };   // weight of a stage's injected feedback in that output
    std::array<double, 4> a0 { 1.0, 1.0, 1.0, 1.0 };      // gains inside the integrators
    double gammaSum = 0.0;                        // G4 G3 G2 G1, the loop gain
    std::array<double, 4> sg { 0.0, 0.0, 0.0, 0.0 };      // weights of the feedback outputs in the loop sum

    // Weight of each stage's own feedback output in its input (G2, G3, G4; the
    // last stage has none). Without it the ladder loses level and, near the top
    // of the range with strong resonance, stops being stable.
    std::array<double, 3> epsilon { 0.0, 0.0, 0.0 };

    static DiodeCoefficients compute (double g) noexcept;
};

// Integrator states of the four stages, in signal order.
template <typename Sample>
using DiodeState = std::array<Sample, 4>;

// Four-stage diode ladder whose stages load one another (filter type 9 of a
// FilterBank). Unlike the other models its resonance enters per sample, so a
// resonance change needs no coefficient recompute.
class DiodeFilter final : public FilterModel<DiodeCoefficients, DiodeState<double>>
{
public:
    static constexpr float maximumResonance = 16.0f;

    void updateCutoff() override;

    // K = r * 6.4, read on every sample and limited there to 0..16.
    void setResonance (double r) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override
    {
        return saturate (run (coefficients, state, limitedResonance (resonance), x), 3.5f);
    }

    // The K a sample runs with.
    static float limitedResonance (double resonance) noexcept
    {
        float K = (float) resonance;
        if (! (K >= 0.0f))
            K = 0.0f;
        else if (K > maximumResonance)
            K = maximumResonance;
        return K;
    }

    // One sample before the output saturation, on one channel or on channels
    // side by side, with K from limitedResonance.
    template <typename Sample>
    static Sample run (const Coefficients& k, DiodeState<Sample>& z, float K, Sample x) noexcept
    {
        // Each stage's feedback output from the state it holds before it runs;
        // the feedback injected into a stage is the next stage's feedback
        // output (none into the last).
        const Sample f4 = k.beta[3] * (z[3] + k.delta[3] * 0.0);
        const Sample f3 = k.beta[2] * (z[2] + k.delta[2] * f4);
        const Sample f2 = k.beta[1] * (z[1] + k.delta[1] * f3);
        const Sample f1 = k.beta[0] * (z[0] + k.delta[0] * f2);

        const Sample sigma = k.sg[0] * f1 + k.sg[1] * f2 + k.sg[2] * f3 + k.sg[3] * f4;

        const Sample u = ((double) (1.0f + 0.3f * K) * x - (double) K * sigma) / (1.0 + (double) K * k.gammaSum);

        const Sample y1 = stage (z[0], k, 0, k.gamma[0] * u + f2 + k.epsilon[0] * f1);
        const Sample y2 = stage (z[1], k, 1, k.gamma[1] * y1 + f3 + k.epsilon[1] * f2);
        const Sample y3 = stage (z[2], k, 2, k.gamma[2] * y2 + f4 + k.epsilon[2] * f3);
        return stage (z[3], k, 3, k.gamma[3] * y3 + 0.0);
    }

private:
    template <typename Sample>
    static Sample stage (Sample& z1, const Coefficients& k, size_t index, Sample in) noexcept
    {
        return onepole::integrate (z1, k.a0[index] * in, k.alpha);
    }

    double resonance = 0.0;
};
