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
    resonance = Korg35Filter::Coefficients::scaleResonance (r, resonance);
    lastCutoff = -1.0;
}

void KrgMultiFilter::setMix (double m)
{
    if (std::isfinite (m))
        mix = m;
}

void KrgMultiFilter::copyCoefficientsFrom (const KrgMultiFilter& twin) noexcept
{
    copyCutoffStateFrom (twin);
    coefficients = twin.coefficients;
    lowLpf1.copyCoefficientsFrom (twin.lowLpf1);
    lowLpf2.copyCoefficientsFrom (twin.lowLpf2);
    lowHpf.copyCoefficientsFrom (twin.lowHpf);
    highHpf1.copyCoefficientsFrom (twin.highHpf1);
    highHpf2.copyCoefficientsFrom (twin.highHpf2);
    highLpf.copyCoefficientsFrom (twin.highLpf);
}

// copyCoefficientsFrom takes over everything this writes.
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

void KrgMultiFilter::reset()
{
    for (auto* stage : { &lowLpf1, &lowLpf2, &lowHpf, &highHpf1, &highHpf2, &highLpf })
        stage->reset();
}
