/*
 * Turns the prewarped gain into the ladder's coefficients when the limited cutoff or the rate
 * changes, and stores the scaled resonance for the per-sample code.
 */
#include "synth/DiodeFilter.h"

#include "synth/TwoPi.h"

DiodeCoefficients DiodeCoefficients::compute (double g) noexcept
{
    const double h = 0.5 * g;

    // Solved from the last stage back, as each gain needs the one after it: g = 1 gives G4 = 0.25,
    // then G3 = 0.5 / 1.875.
    const double G4 = h / (1.0 + g);
    const double G3 = h / (1.0 + g - h * G4);
    const double G2 = h / (1.0 + g - h * G3);
    const double G1 = g / (1.0 + g - g * G2);

    DiodeCoefficients k;
    k.gammaSum = G4 * G3 * G2 * G1;
    k.sg = { G4 * G3 * G2, G4 * G3, G4, 1.0 };
    k.alpha = g / (1.0 + g);
    k.beta = { 1.0 / (1.0 + g - g * G2), 1.0 / (1.0 + g - h * G3), 1.0 / (1.0 + g - h * G4), 1.0 / (1.0 + g) };
    k.gamma = { 1.0 + G1 * G2, 1.0 + G2 * G3, 1.0 + G3 * G4, 1.0 };
    k.delta = { g, h, h, 0.0 };
    k.a0 = { 1.0, 0.5, 0.5, 0.5 };
    k.epsilon = { G2, G3, G4 };
    return k;
}

void DiodeFilter::setResonance (double r)
{
    if (! std::isnan (r))
        resonance = r * 6.4;
}

void DiodeFilter::updateCutoff()
{
    if (refreshCurrentCutoff())
        coefficients = Coefficients::compute (prewarpedGain (twopi::tenDigits));
}
