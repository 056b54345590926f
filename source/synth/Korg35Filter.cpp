/*
 * Derives the gains both Korg-35 networks share from cutoff and resonance; setResonance only
 * stores K, so updateCutoff must follow before a change is heard.
 */
#include "synth/Korg35Filter.h"

#include "synth/TwoPi.h"

Korg35Coefficients Korg35Coefficients::compute (double g, double unlimitedResonance) noexcept
{
    Korg35Coefficients k;
    k.G = g / (1.0 + g);

    // Written so that a NaN ends at the lower limit rather than in the coefficients.
    double K = unlimitedResonance;
    if (! (K >= minimumResonance))
        K = minimumResonance;
    else if (K > maximumResonance)
        K = maximumResonance;
    k.resonance = K;

    const double G = k.G;
    // For g >= 0, G (1 - G) peaks at 0.25, so K up to 1.96 keeps this denominator, 1 - K G (1 -
    // G), at 0.51 or more.
    k.alpha0 = 1.0 / ((G * K) * G + (1.0 - G * K));
    k.lowLoopBeta = (K - K * G) / (1.0 + g);
    k.lowFeedbackBeta = -1.0 / (1.0 + g);
    k.highLoopBeta = -G / (1.0 + g);
    k.highFeedbackBeta = 1.0 / (1.0 + g);
    return k;
}

void Korg35Filter::setResonance (double r)
{
    const double newResonance = Coefficients::scaleResonance (r, resonance);
    // The coefficients depend on K too, so a new K voids the remembered cutoff.
    if (! sameBits (newResonance, resonance))
        lastCutoff = -1.0;
    resonance = newResonance;
}

void Korg35Filter::updateCutoff()
{
    if (refreshCurrentCutoff())
        coefficients = Coefficients::compute (prewarpedGain (twopi::tenDigits), resonance);
}
