#pragma once

#include "synth/VAOnePoleFilter.h"

// Four low-pass one-pole stages in one resonant feedback loop, solved without a
// unit delay, with six outputs mixed from the loop input and the stage outputs.
// A FilterBank holds a left and a right one and selects the mode from the
// user's filter type (types 0..6).
class LadderFilter final : public Filter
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

    LadderFilter();

    void updateCutoff() override;

    // For the second channel of a filter bank's pair, which always receives
    // exactly the settings the first one does: takes over everything
    // updateCutoff leaves (the cutoff state and the coefficients) from that
    // twin after its updateCutoff, instead of computing the same numbers again.
    // The running state stays this filter's own.
    void copyCoefficientsFrom (const LadderFilter& twin) noexcept;

    // r is the bank's 0..2 value; the feedback amount K = r * 3.88 is limited to
    // 0..3.88 when the coefficients are computed. Always forces a recompute.
    void setResonance (double r) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override
    {
        const double sigma = lpf1.beta * lpf1.z1 + lpf2.beta * lpf2.z1
                           + lpf3.beta * lpf3.z1 + lpf4.beta * lpf4.z1;

        const double u = (x - effectiveResonance * sigma) * alpha0;
        const double y1 = lpf1.tickPlain (u);
        const double y2 = lpf2.tickPlain (y1);
        const double y3 = lpf3.tickPlain (y2);
        const double y4 = lpf4.tickPlain (y3);

        return saturate (a * u + b * y1 + c * y2 + d * y3 + e * y4, 3.5f);
    }

    void reset() override;

    // Takes effect at the next coefficient computation; unknown modes act as
    // four-pole low-pass.
    void setMode (int newMode) noexcept { mode = newMode; }

private:
    VAOnePoleFilter lpf1, lpf2, lpf3, lpf4;
    int mode = lowPass4;
    double resonance = 0.0;
    double effectiveResonance = 0.0;
    double gamma = 0.0;
    double alpha0 = 1.0;
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0;
};
