#include "synth/KrgMultiFilter.h"

KrgMultiFilter::KrgMultiFilter()
{
    lowHpf.isLowPass = false;
    highHpf1.isLowPass = false;
    highHpf2.isLowPass = false;
    reset();
}

void KrgMultiFilter::setResonance (double r)
{
    if (! std::isnan (r))
        resonance = r * 1.95 + 0.01;

    lastCutoff = -1.0;
}

void KrgMultiFilter::setMix (double m)
{
    if (std::isfinite (m))
        mix = m;
}

void KrgMultiFilter::updateCutoff()
{
    if (! refreshCurrentCutoff())
        return;

    coefficients = Korg35Filter::Coefficients::compute (prewarpedGain (6.283185306), resonance);

    for (auto* stage : { &lowLpf1, &lowLpf2, &lowHpf, &highHpf1, &highHpf2, &highLpf })
        stage->alpha = coefficients.G;

    lowLpf2.beta = coefficients.lowLoopBeta;
    lowHpf.beta = coefficients.lowFeedbackBeta;
    highHpf2.beta = coefficients.highLoopBeta;
    highLpf.beta = coefficients.highFeedbackBeta;
}

double KrgMultiFilter::processSample (double x)
{
    double low = Korg35Filter::runLowPassNetwork (lowLpf1, lowLpf2, lowHpf, coefficients, x);
    double high = Korg35Filter::runHighPassNetwork (highHpf1, highHpf2, highLpf, coefficients, x);

    low = saturate (low / coefficients.resonance, 3.0f);
    high = saturate (high / coefficients.resonance, 3.0f);

    return (1.0 - mix) * low + mix * high;
}

void KrgMultiFilter::reset()
{
    for (auto* stage : { &lowLpf1, &lowLpf2, &lowHpf, &highHpf1, &highHpf2, &highLpf })
        stage->reset();
}
