#pragma once

#include "synth/Korg35Filter.h"

// The integrator states of both networks, by KrgMultiFilter::Stage.
template <typename Sample>
using KrgMultiState = std::array<Sample, 6>;

// The low-pass and the high-pass Korg-35 networks running side by side on the
// same input, cross-faded by the mix (filter type 10 of a FilterBank, where the
// mix is this cross-fade instead of a dry/wet blend). Both networks run on every
// sample, so moving the mix never wakes a network from stale state.
class KrgMultiFilter final : public FilterModel<Korg35Coefficients, KrgMultiState<double>>
{
public:
    // The stages: input, loop and feedback stage of the low-pass network, then
    // of the high-pass network.
    enum Stage : size_t { lowLpf1, lowLpf2, lowHpf, highHpf1, highHpf2, highLpf };

    void updateCutoff() override;

    // As Korg35Filter: K = r * 1.95 + 0.01, limited at the recompute a changed
    // value forces.
    void setResonance (double r) override;

    // 0 gives the low-pass network, 1 the high-pass network; not limited.
    // A NaN or infinite mix is ignored.
    void setMix (double m) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override
    {
        double low = 0.0, high = 0.0;
        run (coefficients, state, x, low, high);
        return (1.0 - mix) * saturate (low, 3.0f) + mix * saturate (high, 3.0f);
    }

    // One sample of both networks before their saturation, on one channel or
    // on channels side by side, each divided by K' as Korg35Filter does.
    template <typename Sample>
    static void run (const Coefficients& k, KrgMultiState<Sample>& z, Sample x, Sample& low, Sample& high) noexcept
    {
        low = Korg35Filter::runLowPassNetwork (z[lowLpf1], z[lowLpf2], z[lowHpf], k, x) / k.resonance;
        high = Korg35Filter::runHighPassNetwork (z[highHpf1], z[highHpf2], z[highLpf], k, x) / k.resonance;
    }

private:
    double resonance = 0.01;
    double mix = 0.0;
};
