#include "synth/LadderFilter.h"

namespace
{
struct OutputWeights
{
    double a, b, c, d, e;
};

// Weights of the loop input and of the four stage outputs, by mode.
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

LadderFilter::LadderFilter()
{
    reset();
}

void LadderFilter::setResonance (double r)
{
    if (! std::isnan (r))
        resonance = r * maximumResonance;

    lastCutoff = -1.0;
}

void LadderFilter::copyCoefficientsFrom (const LadderFilter& twin) noexcept
{
    copyCutoffStateFrom (twin);
    lpf1.copyCoefficientsFrom (twin.lpf1);
    lpf2.copyCoefficientsFrom (twin.lpf2);
    lpf3.copyCoefficientsFrom (twin.lpf3);
    lpf4.copyCoefficientsFrom (twin.lpf4);
    effectiveResonance = twin.effectiveResonance;
    gamma = twin.gamma;
    alpha0 = twin.alpha0;
    a = twin.a;
    b = twin.b;
    c = twin.c;
    d = twin.d;
    e = twin.e;
}

// copyCoefficientsFrom takes over everything this writes.
void LadderFilter::updateCutoff()
{
    if (! refreshCurrentCutoff())
        return;

    const double g = prewarpedGain (6.283185307179586);
    const double G = g / (1.0 + g);

    effectiveResonance = resonance;
    if (effectiveResonance < 0.0)
        effectiveResonance = 0.0;
    else if (effectiveResonance > maximumResonance)
        effectiveResonance = maximumResonance;

    // Every stage shares the same feedback weight, which damps the loop
    // strongly at low cutoffs: the ladder does not self-oscillate.
    const double stageBeta = (G / (1.0 + g)) * (G / (1.0 + g));
    for (auto* stage : { &lpf1, &lpf2, &lpf3, &lpf4 })
    {
        stage->alpha = G;
        stage->beta = stageBeta;
    }

    gamma = G * G * G * G;
    alpha0 = 1.0 / (1.0 + effectiveResonance * gamma);

    const auto& weights = outputWeightsByMode[(mode >= 0 && mode < numModes) ? mode : lowPass4];
    a = weights.a;
    b = weights.b;
    c = weights.c;
    d = weights.d;
    e = weights.e;
}

void LadderFilter::reset()
{
    for (auto* stage : { &lpf1, &lpf2, &lpf3, &lpf4 })
        stage->reset();
}
