#include "synth/VAOnePoleFilter.h"

VAOnePoleFilter::VAOnePoleFilter()
{
    reset();
}

void VAOnePoleFilter::updateCutoff()
{
    if (! refreshCurrentCutoff())
        return;

    const double g = prewarpedGain (6.283185307179586);
    alpha = g / (1.0 + g);
}

void VAOnePoleFilter::reset()
{
    z1 = 0.0;
    feedback = 0.0;
}
