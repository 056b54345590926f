/*
 * Turns the cutoff into the one-pole stage's integrator gain, and clears the stage's state and
 * injected feedback.
 */
#include "synth/VAOnePoleFilter.h"

#include "synth/TwoPi.h"

VAOnePoleFilter::VAOnePoleFilter()
{
    reset();
}

void VAOnePoleFilter::updateCutoff()
{
    if (! refreshCurrentCutoff())
        return;

    const double g = prewarpedGain (twopi::exact);
    alpha = g / (1.0 + g);
}

void VAOnePoleFilter::reset()
{
    z1 = 0.0;
    feedback = 0.0;
}
