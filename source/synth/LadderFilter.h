#pragma once

#include "synth/VAOnePoleFilter.h"

#include <array>

// Everything a ladder coefficient recompute produces.
struct LadderCoefficients
{
    // Weights of the loop input u and of the four stage outputs y1 .. y4 in
    // the output, by mode.
    struct OutputWeights
    {
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0;
    };

    double G = 1.0;                    // every stage's integrator gain g / (1 + g)
    double stageBeta = 0.0;            // every stage's weight in the feedback sum
    double effectiveResonance = 0.0;   // K, limited to 0..3.88
    double gamma = 0.0;                // G^4, the loop gain through the stages
    double alpha0 = 1.0;               // loop input gain 1 / (1 + K G^4)
    OutputWeights weights;

    static LadderCoefficients compute (double g, double resonance, int mode) noexcept;
};

// Integrator states of the four stages, in signal order.
template <typename Sample>
using LadderState = std::array<Sample, 4>;

// Four low-pass one-pole stages in one resonant feedback loop, solved without a
// unit delay, with six outputs mixed from the loop input and the stage outputs.
// A FilterBank holds a left and a right one and selects the mode from the
// user's filter type (types 0..6).
class LadderFilter final : public FilterModel<LadderCoefficients, LadderState<double>>
{
public:
    // Output modes: even numbers are the four-pole responses.
    enum Mode : int
    {
        lowPass4 = 0,
        lowPass2 = 1,
        bandPass4 = 2,
        bandPass2 = 3,
        highPass4 = 4,
        highPass2 = 5
    };

    static constexpr double maximumResonance = 3.88;

    void updateCutoff() override;

    // r is the bank's 0..2 value; the feedback amount K = r * 3.88 is limited to
    // 0..3.88 when the coefficients are computed. A changed value forces a
    // recompute; the same value again leaves the coefficients as they are.
    void setResonance (double r) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override { return saturate (run (coefficients, state, x), 3.5f); }

    // One sample before the output saturation, on one channel or on channels
    // side by side.
    template <typename Sample>
    static Sample run (const Coefficients& k, LadderState<Sample>& z, Sample x) noexcept
    {
        const Sample sigma = k.stageBeta * z[0] + k.stageBeta * z[1] + k.stageBeta * z[2] + k.stageBeta * z[3];

        const Sample u = (x - k.effectiveResonance * sigma) * k.alpha0;
        const Sample y1 = onepole::lowPass (z[0], u, k.G);
        const Sample y2 = onepole::lowPass (z[1], y1, k.G);
        const Sample y3 = onepole::lowPass (z[2], y2, k.G);
        const Sample y4 = onepole::lowPass (z[3], y3, k.G);

        const auto& w = k.weights;
        return w.a * u + w.b * y1 + w.c * y2 + w.d * y3 + w.e * y4;
    }

    // Takes effect at the next updateCutoff (a changed mode forces a
    // recompute); unknown modes act as four-pole low-pass.
    void setMode (int newMode) noexcept;

private:
    int mode = lowPass4;
    double resonance = 0.0;
};
