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

double DiodeFilter::processSample (double x)
{
    lpf4.feedback = 0.0;
    const double f4 = lpf4.feedbackOutput();
    lpf3.feedback = f4;
    const double f3 = lpf3.feedbackOutput();
    lpf2.feedback = f3;
    const double f2 = lpf2.feedbackOutput();
    lpf1.feedback = f2;
    const double f1 = lpf1.feedbackOutput();

    const double sigma = sg1 * f1 + sg2 * f2 + sg3 * f3 + sg4 * f4;

    float K = (float) resonance;
    if (! (K >= 0.0f))
        K = 0.0f;
    else if (K > maximumResonance)
        K = maximumResonance;

    const double u = ((double) (1.0f + 0.3f * K) * x - (double) K * sigma) / (1.0 + (double) K * gammaSum);

    // Each stage's own feedback output, taken before it runs, is exactly the
    // f computed above for it.
    const double y1 = lpf1.tick (u, epsilon1 * f1);
    const double y2 = lpf2.tick (y1, epsilon2 * f2);
    const double y3 = lpf3.tick (y2, epsilon3 * f3);
    const double y4 = lpf4.tick (y3);

    return saturate (y4, 3.5f);
}

void DiodeFilter::reset()
{
    for (auto* stage : { &lpf1, &lpf2, &lpf3, &lpf4 })
        stage->reset();
}
