/*
 * Bends samples through one static curve picked by number. updateParameters captures the drive and
 * curve value that shape reads until the next accepted type replaces them. The drive serves twice,
 * as a factor inside four of the curves and as a decibel gain; shape applies neither gain, so
 * callers fetch those through the getters.
 */
#include "effects/WaveshaperData.h"

#include "effects/EffectMath.h"
#include "effects/LaneTanh.h"
#include "parameters/FloatCompare.h"
#include <cmath>
#include <juce_dsp/juce_dsp.h>

namespace
{
    float clampUnit (float x) noexcept
    {
        return juce::jlimit (-1.0f, 1.0f, x);
    }

    // Below this the normalised tanh curve would divide zero by zero; its limit
    // there is the plain input.
    constexpr float smallestNormaliser = 1.0e-6f;
}

void WaveshaperData::prepareToPlay (double, int, int) noexcept
{
    curve = hardClip;
    gainIn = 1.0f;
    gainOut = 1.0f;
}

void WaveshaperData::updateParameters (int type, float drive, float outputLevel, float curveValue, float newDryWet) noexcept
{
    // A type outside 1..5 keeps the curve with its old drive while the gains below still follow
    // the new one: sine set at drive 3, then type 0 at drive 6, still bends with k = 3.
    if (type >= hyperbolicTangent && type <= arcTangent)
    {
        curve = type;
        capturedDrive = drive;
        capturedCurve = curveValue;
        normaliser = juce::dsp::FastMathApproximations::tanh (drive);
    }

    if (const auto factor = decibelsToFactor (drive); ! approximatelyEqual (factor, gainIn))
        gainIn = factor;

    if (const auto factor = decibelsToFactor (outputLevel); ! approximatelyEqual (factor, gainOut))
        gainOut = factor;

    dryWet = newDryWet;
}

// One function per curve; k is the drive captured at the last update, a the
// curve value and t the tanh approximation of k.
namespace curves
{
    using Fast = juce::dsp::FastMathApproximations;

    inline float hardClip (float x) noexcept                         { return juce::jlimit (-0.5f, 0.5f, x); }
    // Without the clamp, input past full scale would run on along the sine: with k = 1, an input
    // of 1.5 gives 1 instead of falling back to about 0.71.
    inline float sine (float x, float k) noexcept                    { return std::sin (clampUnit (x) * k * 3.14159274f * 0.5f); }
    inline float logistic (float x, float k) noexcept                { return 2.0f / (Fast::exp (-k * clampUnit (x)) + 1.0f) - 1.0f; }
    inline float normalisedTanh (float x, float k, float t) noexcept { return std::abs (t) < smallestNormaliser ? x : Fast::tanh (k * x) / t; }
    // Dividing by a cancels it for small inputs, where the slope is about k, so a sets how soon
    // the curve bends: k = 2 and a = 0.5 take 1 to about 1.57.
    inline float arcTangent (float x, float k, float a) noexcept     { return std::atan (clampUnit (x) * k * a) / a; }
}

template <typename Function>
static void applyCurve (float* samples, int numSamples, Function&& function) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = function (samples[i]);
}

void WaveshaperData::shape (float* samples, int numSamples) const noexcept
{
    const auto k = capturedDrive;
    const auto a = capturedCurve;
    const auto t = normaliser;

    switch (curve)
    {
        // The captured drive does not enter here; it reaches this curve only through getGainIn.
        case hyperbolicTangent: LaneTanh::apply (samples, numSamples); break;   // std::tanh, several samples at a time
        case sine:              applyCurve (samples, numSamples, [k] (float x) { return curves::sine (x, k); }); break;
        case logistic:          applyCurve (samples, numSamples, [k] (float x) { return curves::logistic (x, k); }); break;
        case normalisedTanh:    applyCurve (samples, numSamples, [k, t] (float x) { return curves::normalisedTanh (x, k, t); }); break;
        case arcTangent:        applyCurve (samples, numSamples, [k, a] (float x) { return curves::arcTangent (x, k, a); }); break;
        case hardClip:
        default:                applyCurve (samples, numSamples, [] (float x) { return curves::hardClip (x); }); break;
    }
}
