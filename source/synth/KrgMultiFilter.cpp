#include "synth/KrgMultiFilter.h"

#include "synth/TwoPi.h"

void KrgMultiFilter::setResonance (double r)
{
    resonance = Coefficients::scaleResonance (r, resonance);
    lastCutoff = -1.0;
}

void KrgMultiFilter::setMix (double m)
{
    if (std::isfinite (m))
        mix = m;
}

void KrgMultiFilter::updateCutoff()
{
    if (refreshCurrentCutoff())
        coefficients = Coefficients::compute (prewarpedGain (twopi::tenDigits), resonance);
}
