/*
 * Gives both networks one shared coefficient set, so a cutoff or resonance change costs a single
 * recompute.
 */
#include "synth/KrgMultiFilter.h"

#include "synth/TwoPi.h"

void KrgMultiFilter::setResonance (double r)
{
    const double newResonance = Coefficients::scaleResonance (r, resonance);
    if (! sameBits (newResonance, resonance))
        lastCutoff = -1.0;
    resonance = newResonance;
}

void KrgMultiFilter::setMix (double m)
{
    // The mix enters no coefficient, so lastCutoff stays as it is.
    if (std::isfinite (m))
        mix = m;
}

void KrgMultiFilter::updateCutoff()
{
    if (refreshCurrentCutoff())
        coefficients = Coefficients::compute (prewarpedGain (twopi::tenDigits), resonance);
}
