#pragma once

#include "synth/VAOnePoleFilter.h"

// Four-stage diode ladder whose stages load one another (filter type 9 of a
// FilterBank). Unlike the other models its resonance enters per sample, so a
// resonance change needs no coefficient recompute.
class DiodeFilter final : public Filter
{
public:
    static constexpr float maximumResonance = 16.0f;

    DiodeFilter();

    void updateCutoff() override;

    // For the second channel of a filter bank's pair, which always receives
    // exactly the settings the first one does: takes over everything
    // updateCutoff leaves (the cutoff state and the coefficients) from that
    // twin after its updateCutoff, instead of computing the same numbers again.
    // The running state stays this filter's own.
    void copyCoefficientsFrom (const DiodeFilter& twin) noexcept;

    // K = r * 6.4, read on every sample and limited there to 0..16.
    void setResonance (double r) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override
    {
        lpf4.feedback = 0.0;
        const double f4 = lpf4.feedbackOutput();
        lpf3.feedback = f4;
        const double f3 = lpf3.feedbackOutput();
        lpf2.feedback = f3;
        const double f2 = lpf2.feedbackOutput();
        lpf1.feedback = f2;
        const double f1 = lpf1.feedbackOutput();

        const double sigma = sg1 * f1 + sg2 * f2 + sg3 * f3 + sg4 * f4;

        float K = (float) resonance;
        if (! (K >= 0.0f))
            K = 0.0f;
        else if (K > maximumResonance)
            K = maximumResonance;

        const double u = ((double) (1.0f + 0.3f * K) * x - (double) K * sigma) / (1.0 + (double) K * gammaSum);

        // Each stage's own feedback output, taken before it runs, is exactly the
        // f computed above for it.
        const double y1 = lpf1.tick (u, epsilon1 * f1);
        const double y2 = lpf2.tick (y1, epsilon2 * f2);
        const double y3 = lpf3.tick (y2, epsilon3 * f3);
        const double y4 = lpf4.tick (y3);

        return saturate (y4, 3.5f);
    }

    void reset() override;

private:
    VAOnePoleFilter lpf1, lpf2, lpf3, lpf4;
    double resonance = 0.0;
    double gammaSum = 0.0;
    double sg1 = 0.0, sg2 = 0.0, sg3 = 0.0, sg4 = 0.0;

    // Weight of each stage's own feedback output in its input (G2, G3, G4, 0).
    // Without it the ladder loses level and, near the top of the range with
    // strong resonance, stops being stable.
    double epsilon1 = 0.0, epsilon2 = 0.0, epsilon3 = 0.0;
};
