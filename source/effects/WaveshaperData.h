#pragma once

// The static curve at the heart of the saturation effect. SaturationModule owns
// one and calls it on the audio thread once per block (parameters) and once per
// block again to shape the samples; nothing here allocates or locks.

#include <juce_audio_basics/juce_audio_basics.h>

class WaveshaperData
{
public:
    // Curves by number, as the saturation type parameter selects them.
    enum Curve
    {
        hardClip = 0,       // installed by prepare only; never selectable
        hyperbolicTangent = 1,
        sine = 2,
        logistic = 3,
        normalisedTanh = 4,
        arcTangent = 5
    };

    // Installs the half-scale hard clip and unity gains.
    void prepareToPlay (double sampleRate, int blockSize, int numChannels) noexcept;

    // type 1..5 picks a new curve that keeps this call's drive (and, for the
    // arc tangent, its curve value); any other type keeps the current curve.
    // drive and outputLevel also act as decibel gains around the curve.
    void updateParameters (int type, float drive, float outputLevel, float curve, float dryWet) noexcept;

    // Replaces every sample x of the range by curve (x).
    void shape (float* samples, int numSamples) const noexcept;

    float getGainIn() const noexcept  { return gainIn; }
    float getGainOut() const noexcept { return gainOut; }
    int getCurve() const noexcept     { return curve; }

    float dryWet = 1.0f;   // kept for callers that read it; the module mixes with its own

private:
    int curve = hardClip;
    float capturedDrive = 0.0f;
    float capturedCurve = 0.1f;
    float normaliser = 0.0f;   // tanh approximation of the captured drive, for curve 4
    float gainIn = 0.0f;
    float gainOut = 0.0f;
};
