#pragma once

#include "synth/VAOnePoleFilter.h"

#include <array>

// Everything a Korg-35 coefficient recompute produces: shared by both networks
// at one cutoff and resonance, and by the two networks of KrgMultiFilter.
struct Korg35Coefficients
{
    static constexpr double minimumResonance = 0.01;
    static constexpr double maximumResonance = 1.96;

    double G = 1.0;                  // every stage's integrator gain g / (1 + g)
    double resonance = 0.01;         // K', limited to 0.01..1.96
    double alpha0 = 0.0;             // loop input gain
    double lowLoopBeta = 0.0;        // low-pass network: loop low-pass
    double lowFeedbackBeta = 0.0;    // low-pass network: feedback high-pass
    double highLoopBeta = 0.0;       // high-pass network: loop high-pass
    double highFeedbackBeta = 0.0;   // high-pass network: feedback low-pass

    static Korg35Coefficients compute (double g, double resonance) noexcept;

    // K from the bank's 0..2 value; a NaN keeps the previous K.
    static double scaleResonance (double r, double previous) noexcept
    {
        return std::isnan (r) ? previous : r * 1.95 + 0.01;
    }
};

// The integrator states of the Korg-35 model's four stages, by Korg35Filter::Stage.
template <typename Sample>
using Korg35State = std::array<Sample, 4>;

// Two-pole resonant network of one-pole stages in the style of the classic
// Korg-35 circuit, as low-pass or high-pass (filter types 7 and 8 of a
// FilterBank). Its two network helpers are also what KrgMultiFilter runs side
// by side, so the two models stay sample-for-sample identical.
class Korg35Filter final : public FilterModel<Korg35Coefficients, Korg35State<double>>
{
public:
    static constexpr double minimumResonance = Korg35Coefficients::minimumResonance;
    static constexpr double maximumResonance = Korg35Coefficients::maximumResonance;

    // The stages: the low-pass network runs lpf1 -> lpf2 with hpf1 in its
    // feedback path, the high-pass network hpf1 -> hpf2 with lpf1 in its
    // feedback path.
    enum Stage : size_t { lpf1, lpf2, hpf1, hpf2 };

    // One sample of the low-pass network, still scaled by K' (the caller divides).
    template <typename Sample>
    static Sample runLowPassNetwork (Sample& input, Sample& loop, Sample& feedbackStage,
                                     const Coefficients& k, Sample x) noexcept
    {
        const Sample y1 = onepole::lowPass (input, x, k.G);
        const Sample u = k.alpha0 * (y1 + k.lowLoopBeta * loop + k.lowFeedbackBeta * feedbackStage);
        const Sample y = k.resonance * onepole::lowPass (loop, u, k.G);
        onepole::highPass (feedbackStage, y, k.G);
        return y;
    }

    // One sample of the high-pass network, still scaled by K' (the caller divides).
    template <typename Sample>
    static Sample runHighPassNetwork (Sample& input, Sample& loop, Sample& feedbackStage,
                                      const Coefficients& k, Sample x) noexcept
    {
        const Sample y1 = onepole::highPass (input, x, k.G);
        const Sample u = k.alpha0 * (y1 + k.highLoopBeta * loop + k.highFeedbackBeta * feedbackStage);
        const Sample y = k.resonance * u;
        onepole::lowPass (feedbackStage, onepole::highPass (loop, y, k.G), k.G);
        return y;
    }

    // One sample before the output saturation, on one channel or on channels
    // side by side. Dividing by K' undoes the loop gain: the low-pass passes DC
    // at unity for every resonance.
    template <typename Sample>
    static Sample run (const Coefficients& k, Korg35State<Sample>& z, bool lowPass, Sample x) noexcept
    {
        const Sample y = lowPass ? runLowPassNetwork (z[lpf1], z[lpf2], z[hpf1], k, x)
                                 : runHighPassNetwork (z[hpf1], z[hpf2], z[lpf1], k, x);
        return y / k.resonance;
    }

    void updateCutoff() override;

    // K = r * 1.95 + 0.01, limited to 0.01..1.96 at the next recompute, which
    // a changed value forces.
    void setResonance (double r) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override { return saturate (run (coefficients, state, isLowPass, x), 3.0f); }

    // Both networks run from the same coefficients: switching needs no recompute.
    void setLowPass (bool shouldBeLowPass) noexcept { isLowPass = shouldBeLowPass; }

private:
    bool isLowPass = true;
    double resonance = 0.01;
};
