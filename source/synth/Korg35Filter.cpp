#include "synth/Korg35Filter.h"

Korg35Filter::Coefficients Korg35Filter::Coefficients::compute (double g, double unlimitedResonance) noexcept
{
    Coefficients k;
    k.G = g / (1.0 + g);

    // Written so that a NaN ends at the lower limit rather than in the coefficients.
    double K = unlimitedResonance;
    if (! (K >= minimumResonance))
        K = minimumResonance;
    else if (K > maximumResonance)
        K = maximumResonance;
    k.resonance = K;

    const double G = k.G;
    k.alpha0 = 1.0 / ((G * K) * G + (1.0 - G * K));
    k.lowLoopBeta = (K - K * G) / (1.0 + g);
    k.lowFeedbackBeta = -1.0 / (1.0 + g);
    k.highLoopBeta = -G / (1.0 + g);
    k.highFeedbackBeta = 1.0 / (1.0 + g);
    return k;
}

Korg35Filter::Korg35Filter()
{
    lpf2.isLowPass = true;
    hpf1.isLowPass = false;
    hpf2.isLowPass = false;
    reset();
}

void Korg35Filter::setResonance (double r)
{
    resonance = Coefficients::scaleResonance (r, resonance);
    lastCutoff = -1.0;
}

void Korg35Filter::copyCoefficientsFrom (const Korg35Filter& twin) noexcept
{
    copyCutoffStateFrom (twin);
    coefficients = twin.coefficients;
    lpf1.copyCoefficientsFrom (twin.lpf1);
    lpf2.copyCoefficientsFrom (twin.lpf2);
    hpf1.copyCoefficientsFrom (twin.hpf1);
    hpf2.copyCoefficientsFrom (twin.hpf2);
}

// copyCoefficientsFrom takes over everything this writes.
void Korg35Filter::updateCutoff()
{
    if (! refreshCurrentCutoff())
        return;

    coefficients = Coefficients::compute (prewarpedGain (6.283185306), resonance);

    for (auto* stage : { &lpf1, &lpf2, &hpf1, &hpf2 })
        stage->alpha = coefficients.G;

    // Only the betas of the network in use are written; the others keep what
    // they had, as they are not read in this network type.
    if (isLowPass)
    {
        lpf2.beta = coefficients.lowLoopBeta;
        hpf1.beta = coefficients.lowFeedbackBeta;
    }
    else
    {
        hpf2.beta = coefficients.highLoopBeta;
        lpf1.beta = coefficients.highFeedbackBeta;
    }
}

void Korg35Filter::reset()
{
    for (auto* stage : { &lpf1, &lpf2, &hpf1, &hpf2 })
        stage->reset();
}
