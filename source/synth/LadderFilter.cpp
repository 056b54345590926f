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

LadderDirectForm LadderDirectForm::compute (Quotient g, double resonance, int mode) noexcept
{
    // With g = n / d, G = g / (1 + g) = n / (d + n) and 1 / (1 + g) = d / (d + n):
    // one division serves the prewarp's tangent, G and the stage weight (the
    // state-space form recomputes from these every sample while the cutoff moves).
    LadderDirectForm k;
    const double reciprocal = 1.0 / (g.denominator + g.numerator);
    const double inverse = g.denominator * reciprocal;
    k.G = g.numerator * reciprocal;

    k.effectiveResonance = resonance;
    if (k.effectiveResonance < 0.0)
        k.effectiveResonance = 0.0;
    else if (k.effectiveResonance > LadderFilter::maximumResonance)
        k.effectiveResonance = LadderFilter::maximumResonance;

    // Every stage shares the same feedback weight, which damps the loop
    // strongly at low cutoffs: the ladder does not self-oscillate.
    k.stageBeta = (k.G * inverse) * (k.G * inverse);

    const double gamma = (k.G * k.G) * (k.G * k.G);   // the loop gain through the stages
    k.alpha0 = 1.0 / (1.0 + k.effectiveResonance * gamma);

    k.weights = outputWeightsByMode[(mode >= 0 && mode < numModes) ? mode : LadderFilter::lowPass4];
    return k;
}

LadderCoefficients LadderCoefficients::compute (Quotient g, double resonance, int mode) noexcept
{
    const auto f = LadderDirectForm::compute (g, resonance, mode);
    const double G = f.G;

    // In the direct form the loop input is u = alpha0 x + h (z0 + z1 + z2 + z3)
    // with h = -alpha0 K beta, and stage k (1..4) gives
    //     y_k = G y_(k-1) + (1 - G) z_(k-1),   y_0 = u,
    // so y_k = G^k u + (1 - G) (G^(k-1) z0 + ... + z_(k-1)), and its new state
    // is 2 y_k - z_(k-1). A is therefore a part from u, the same in every
    // column, plus a lower triangle whose entries depend only on the distance
    // below the diagonal: a few powers of G, not a product of matrices, since
    // a moving cutoff recomputes this every sample.
    const double h = -(f.alpha0 * f.effectiveResonance * f.stageBeta);
    const double G2 = G * G, G3 = G2 * G, G4 = G2 * G2;

    // u's weight in each stage's new state (2 G^(i+1) times u's), z_j's weight
    // in the new state of the stage (i - j) further down (2 G^(i-j) (1 - G)),
    // and each stage's own state's weight (1 - 2 G). Written out value by
    // value: arrays here would go through memory on every recompute.
    const double twoG = 2.0 * G;
    const double oneMinusG = 1.0 - G;

    LadderCoefficients k;
    k.loopShare[0] = twoG * h;
    k.loopShare[1] = 2.0 * G2 * h;
    k.loopShare[2] = 2.0 * G3 * h;
    k.loopShare[3] = 2.0 * G4 * h;
    k.lowerShare[0] = twoG * oneMinusG;
    k.lowerShare[1] = 2.0 * G2 * oneMinusG;
    k.lowerShare[2] = 2.0 * G3 * oneMinusG;
    k.ownShare = 1.0 - twoG;

    k.b[0] = twoG * f.alpha0;
    k.b[1] = 2.0 * G2 * f.alpha0;
    k.b[2] = 2.0 * G3 * f.alpha0;
    k.b[3] = 2.0 * G4 * f.alpha0;

    // The output w0 u + w1 y1 + ... + w4 y4 in the same terms: with
    // V_j = w_(j+1) + G w_(j+2) + ... (Horner), z_j's weight is
    // h W + (1 - G) V_j and x's is alpha0 W, where W = w0 + G V_0.
    const auto& w = f.weights;
    const double v3 = w.e;
    const double v2 = w.d + G * v3;
    const double v1 = w.c + G * v2;
    const double v0 = w.b + G * v1;
    const double W = w.a + G * v0;
    const double hW = h * W;

    k.c[0] = hW + oneMinusG * v0;
    k.c[1] = hW + oneMinusG * v1;
    k.c[2] = hW + oneMinusG * v2;
    k.c[3] = hW + oneMinusG * v3;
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
        coefficients = Coefficients::compute (prewarpedGainRatio (twopi::exact), resonance, mode);
}
