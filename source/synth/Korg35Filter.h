#pragma once

#include "synth/VAOnePoleFilter.h"

// Two-pole resonant network of one-pole stages in the style of the classic
// Korg-35 circuit, as low-pass or high-pass (filter types 7 and 8 of a
// FilterBank). Its two network helpers are also what KrgMultiFilter runs side
// by side, so the two models stay sample-for-sample identical.
class Korg35Filter final : public Filter
{
public:
    static constexpr double minimumResonance = 0.01;
    static constexpr double maximumResonance = 1.96;

    // Coefficients shared by both networks at one cutoff and resonance.
    struct Coefficients
    {
        double G = 0.0;                  // stage integrator gain
        double resonance = 0.01;         // K', limited to 0.01..1.96
        double alpha0 = 0.0;             // loop input gain
        double lowLoopBeta = 0.0;        // low-pass network: loop low-pass
        double lowFeedbackBeta = 0.0;    // low-pass network: feedback high-pass
        double highLoopBeta = 0.0;       // high-pass network: loop high-pass
        double highFeedbackBeta = 0.0;   // high-pass network: feedback low-pass

        static Coefficients compute (double g, double resonance) noexcept;

        // K from the bank's 0..2 value; a NaN keeps the previous K.
        static double scaleResonance (double r, double previous) noexcept
        {
            return std::isnan (r) ? previous : r * 1.95 + 0.01;
        }
    };

    // One sample of the low-pass network, still scaled by K' (the caller divides).
    static double runLowPassNetwork (VAOnePoleFilter& input, VAOnePoleFilter& loop,
                                     VAOnePoleFilter& feedbackStage, const Coefficients& k, double x) noexcept
    {
        const double y1 = input.tickPlain (x);
        const double u = k.alpha0 * (y1 + loop.beta * loop.z1 + feedbackStage.beta * feedbackStage.z1);
        const double y = k.resonance * loop.tickPlain (u);
        feedbackStage.tickPlain (y);
        return y;
    }

    // One sample of the high-pass network, still scaled by K' (the caller divides).
    static double runHighPassNetwork (VAOnePoleFilter& input, VAOnePoleFilter& loop,
                                      VAOnePoleFilter& feedbackStage, const Coefficients& k, double x) noexcept
    {
        const double y1 = input.tickPlain (x);
        const double u = k.alpha0 * (y1 + loop.beta * loop.z1 + feedbackStage.beta * feedbackStage.z1);
        const double y = k.resonance * u;
        feedbackStage.tickPlain (loop.tickPlain (y));
        return y;
    }

    Korg35Filter();

    void updateCutoff() override;

    // For the second channel of a filter bank's pair, which always receives
    // exactly the settings the first one does: takes over everything
    // updateCutoff leaves (the cutoff state and the coefficients) from that
    // twin after its updateCutoff, instead of computing the same numbers again.
    // The running state stays this filter's own.
    void copyCoefficientsFrom (const Korg35Filter& twin) noexcept;

    // K = r * 1.95 + 0.01, limited to 0.01..1.96 at the next recompute, which
    // this forces.
    void setResonance (double r) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override
    {
        const double y = isLowPass ? runLowPassNetwork (lpf1, lpf2, hpf1, coefficients, x)
                                   : runHighPassNetwork (hpf1, hpf2, lpf1, coefficients, x);

        // Dividing by K' undoes the loop gain: the low-pass passes DC at unity for
        // every resonance.
        return saturate (y / coefficients.resonance, 3.0f);
    }

    void reset() override;

    // The bank switches the network only together with a forced recompute.
    void setLowPass (bool shouldBeLowPass) noexcept { isLowPass = shouldBeLowPass; }

private:
    VAOnePoleFilter lpf1, lpf2, hpf1, hpf2;
    bool isLowPass = true;
    double resonance = 0.01;
    Coefficients coefficients;
};
