#include "synth/LadderFilter.h"

#include "synth/TwoPi.h"

namespace
{
using OutputWeights = LadderDirectForm::OutputWeights;

constexpr OutputWeights outputWeightsByMode[] = {
    { 0.0, 0.0, 0.0, 0.0, 1.0 },     // four-pole low-pass
    { 0.0, 0.0, 1.0, 0.0, 0.0 },     // two-pole low-pass
    { 0.0, 0.0, 4.0, -8.0, 4.0 },    // four-pole band-pass
    { 0.0, 2.0, -2.0, 0.0, 0.0 },    // two-pole band-pass
    { 1.0, -4.0, 6.0, -4.0, 1.0 },   // four-pole high-pass
    { 1.0, -2.0, 1.0, 0.0, 0.0 },    // two-pole high-pass
};

constexpr int numModes = (int) (sizeof (outputWeightsByMode) / sizeof (outputWeightsByMode[0]));
} // namespace

LadderDirectForm LadderDirectForm::compute (double g, double resonance, int mode) noexcept
{
    LadderDirectForm k;
    k.G = g / (1.0 + g);

    k.effectiveResonance = resonance;
    if (k.effectiveResonance < 0.0)
        k.effectiveResonance = 0.0;
    else if (k.effectiveResonance > LadderFilter::maximumResonance)
        k.effectiveResonance = LadderFilter::maximumResonance;

    // Every stage shares the same feedback weight, which damps the loop
    // strongly at low cutoffs: the ladder does not self-oscillate.
    k.stageBeta = (k.G / (1.0 + g)) * (k.G / (1.0 + g));

    const double gamma = k.G * k.G * k.G * k.G;   // the loop gain through the stages
    k.alpha0 = 1.0 / (1.0 + k.effectiveResonance * gamma);

    k.weights = outputWeightsByMode[(mode >= 0 && mode < numModes) ? mode : LadderFilter::lowPass4];
    return k;
}

LadderCoefficients LadderCoefficients::compute (double g, double resonance, int mode) noexcept
{
    const auto f = LadderDirectForm::compute (g, resonance, mode);
    const double G = f.G;

    // In the direct form the loop input is u = alpha0 x + h (z0 + z1 + z2 + z3)
    // with h = -alpha0 K beta, and stage k (1..4) gives
    //     y_k = G y_(k-1) + (1 - G) z_(k-1),   y_0 = u,
    // so y_k = G^k u + (1 - G) (G^(k-1) z0 + ... + z_(k-1)), and its new state
    // is 2 y_k - z_(k-1). A is therefore a constant column part (from u) plus
    // a lower triangle whose entries depend only on the distance below the
    // diagonal: built from a few powers of G, not by multiplying matrices,
    // since a moving cutoff recomputes this every sample.
    const double h = -(f.alpha0 * f.effectiveResonance * f.stageBeta);
    const double oneMinusG = 1.0 - G;
    const double powers[5] = { 1.0, G, G * G, G * G * G, (G * G) * (G * G) };

    LadderCoefficients k;
    for (int i = 0; i < 4; ++i)
    {
        const double twoGPower = 2.0 * powers[i + 1];   // 2 G^(i+1): u's weight in y_i's new state
        k.b[i] = twoGPower * f.alpha0;

        const double fromLoopInput = twoGPower * h;
        for (int j = 0; j < 4; ++j)
        {
            double a = fromLoopInput;
            if (j < i)
                a += 2.0 * powers[i - j] * oneMinusG;   // z_j reaching stage i + 1 through the stages between
            else if (j == i)
                a += 1.0 - 2.0 * G;                     // the stage's own state
            k.A[i][j] = a;
        }
    }

    // The output w0 u + w1 y1 + ... + w4 y4 in the same terms: with
    // V_j = w_(j+1) + G w_(j+2) + ... (Horner), z_j's weight is
    // h W + (1 - G) V_j and x's is alpha0 W, where W = w0 + G V_0.
    const auto& w = f.weights;
    const double stageWeights[4] = { w.b, w.c, w.d, w.e };
    double v = 0.0;
    double fromStages[4];
    for (int j = 3; j >= 0; --j)
    {
        v = stageWeights[j] + G * v;
        fromStages[j] = v;
    }
    const double W = w.a + G * v;

    for (int j = 0; j < 4; ++j)
        k.c[j] = h * W + oneMinusG * fromStages[j];
    k.d = f.alpha0 * W;
    return k;
}

void LadderFilter::setResonance (double r)
{
    if (std::isnan (r))
        return;

    const double newResonance = r * maximumResonance;
    if (! sameBits (newResonance, resonance))
        lastCutoff = -1.0;
    resonance = newResonance;
}

void LadderFilter::setMode (int newMode) noexcept
{
    if (newMode != mode)
        lastCutoff = -1.0;
    mode = newMode;
}

void LadderFilter::updateCutoff()
{
    if (refreshCurrentCutoff())
        coefficients = Coefficients::compute (prewarpedGain (twopi::exact), resonance, mode);
}
