#pragma once

#include "synth/Korg35Filter.h"

// The low-pass and the high-pass Korg-35 networks running side by side on the
// same input, cross-faded by the mix (filter type 10 of a FilterBank, where the
// mix is this cross-fade instead of a dry/wet blend). Both networks run on every
// sample, so moving the mix never wakes a network from stale state.
class KrgMultiFilter final : public Filter
{
public:
    KrgMultiFilter();

    void updateCutoff() override;

    // For the second channel of a filter bank's pair, which always receives
    // exactly the settings the first one does: takes over everything
    // updateCutoff leaves (the cutoff state and the coefficients) from that
    // twin after its updateCutoff, instead of computing the same numbers again.
    // The running state stays this filter's own.
    void copyCoefficientsFrom (const KrgMultiFilter& twin) noexcept;

    // As Korg35Filter: K = r * 1.95 + 0.01, limited at the recompute it forces.
    void setResonance (double r) override;

    // 0 gives the low-pass network, 1 the high-pass network; not limited.
    // A NaN or infinite mix is ignored.
    void setMix (double m) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override
    {
        double low = Korg35Filter::runLowPassNetwork (lowLpf1, lowLpf2, lowHpf, coefficients, x);
        double high = Korg35Filter::runHighPassNetwork (highHpf1, highHpf2, highLpf, coefficients, x);

        low = saturate (low / coefficients.resonance, 3.0f);
        high = saturate (high / coefficients.resonance, 3.0f);

        return (1.0 - mix) * low + mix * high;
    }

    void reset() override;

private:
    VAOnePoleFilter lowLpf1, lowLpf2, lowHpf;
    VAOnePoleFilter highHpf1, highHpf2, highLpf;
    double resonance = 0.01;
    double mix = 0.0;
    Korg35Filter::Coefficients coefficients;
};
