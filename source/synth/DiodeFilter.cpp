#include "synth/DiodeFilter.h"

DiodeFilter::DiodeFilter()
{
    reset();
}

void DiodeFilter::setResonance (double r)
{
    if (! std::isnan (r))
        resonance = r * 6.4;
}

void DiodeFilter::copyCoefficientsFrom (const DiodeFilter& twin) noexcept
{
    copyCutoffStateFrom (twin);
    gammaSum = twin.gammaSum;
    sg1 = twin.sg1;
    sg2 = twin.sg2;
    sg3 = twin.sg3;
    sg4 = twin.sg4;
    lpf1.copyCoefficientsFrom (twin.lpf1);
    lpf2.copyCoefficientsFrom (twin.lpf2);
    lpf3.copyCoefficientsFrom (twin.lpf3);
    lpf4.copyCoefficientsFrom (twin.lpf4);
    epsilon1 = twin.epsilon1;
    epsilon2 = twin.epsilon2;
    epsilon3 = twin.epsilon3;
}

// copyCoefficientsFrom takes over everything this writes.
void DiodeFilter::updateCutoff()
{
    if (! refreshCurrentCutoff())
        return;

    const double g = prewarpedGain (6.283185306);
    const double h = 0.5 * g;

    const double G4 = h / (1.0 + g);
    const double G3 = h / (1.0 + g - h * G4);
    const double G2 = h / (1.0 + g - h * G3);
    const double G1 = g / (1.0 + g - g * G2);

    gammaSum = G4 * G3 * G2 * G1;
    sg1 = G4 * G3 * G2;
    sg2 = G4 * G3;
    sg3 = G4;
    sg4 = 1.0;

    const double stageAlpha = g / (1.0 + g);
    for (auto* stage : { &lpf1, &lpf2, &lpf3, &lpf4 })
        stage->alpha = stageAlpha;

    lpf1.beta = 1.0 / (1.0 + g - g * G2);
    lpf2.beta = 1.0 / (1.0 + g - h * G3);
    lpf3.beta = 1.0 / (1.0 + g - h * G4);
    lpf4.beta = 1.0 / (1.0 + g);

    lpf1.gamma = 1.0 + G1 * G2;
    lpf2.gamma = 1.0 + G2 * G3;
    lpf3.gamma = 1.0 + G3 * G4;
    lpf4.gamma = 1.0;

    lpf1.delta = g;
    lpf2.delta = h;
    lpf3.delta = h;
    lpf4.delta = 0.0;

    lpf1.a0 = 1.0;
    lpf2.a0 = 0.5;
    lpf3.a0 = 0.5;
    lpf4.a0 = 0.5;

    epsilon1 = G2;
    epsilon2 = G3;
    epsilon3 = G4;
}

void DiodeFilter::reset()
{
    for (auto* stage : { &lpf1, &lpf2, &lpf3, &lpf4 })
        stage->reset();
}
