#pragma once

#include "synth/VAOnePoleFilter.h"

// Four-stage diode ladder whose stages load one another (filter type 9 of a
// FilterBank). Unlike the other models its resonance enters per sample, so a
// resonance change needs no coefficient recompute.
class DiodeFilter final : public Filter
{
public:
    static constexpr float maximumResonance = 16.0f;

    DiodeFilter();

    void updateCutoff() override;

    // K = r * 6.4, read on every sample and limited there to 0..16.
    void setResonance (double r) override;
    double processSample (double x) override;
    void reset() override;

private:
    VAOnePoleFilter lpf1, lpf2, lpf3, lpf4;
    double resonance = 0.0;
    double gammaSum = 0.0;
    double sg1 = 0.0, sg2 = 0.0, sg3 = 0.0, sg4 = 0.0;

    // Weight of each stage's own feedback output in its input (G2, G3, G4, 0).
    // Without it the ladder loses level and, near the top of the range with
    // strong resonance, stops being stable.
    double epsilon1 = 0.0, epsilon2 = 0.0, epsilon3 = 0.0;
};
