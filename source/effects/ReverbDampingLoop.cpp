#include "effects/ReverbDampingLoop.h"

#include "synth/ReferenceRate.h"
#include "synth/TwoPi.h"

#include <cmath>

namespace
{
// (1 − x^k) / (1 − x), also where x is 1 or next to it.
double shrinkRatio (double x, double k) noexcept
{
    const auto logX = std::log (x);
    return std::abs (logX) < 1.0e-12 ? k : std::expm1 (k * logX) / std::expm1 (logX);
}
} // namespace

ReverbDampingLoop ReverbDampingLoop::at (int sampleRate, float allpassGain, double cutoffScale, float cutoff) noexcept
{
    // The coefficients the reverb was voiced with, at the reference rate.
    ReverbDampingLoop voiced;
    const auto p = (float) std::exp (-(double) twopi::sixDigits * cutoffScale * cutoff / referencerate::sampleRate);
    voiced.lineGain = allpassGain;
    voiced.dampingA = 1.0f - p;
    voiced.dampingB = p;
    voiced.injection = voiced.dampingA;

    if (sampleRate == (int) referencerate::sampleRate || sampleRate <= 0)
        return voiced;

    // In E, one sample's delay, and with the line's ring input w and its
    // delay Z, the loop there gives
    //   back to the ring per pass  R = (g − cE) / (1 − qE), q = b² + ag, c = gb² + a
    //   of the filtered input      (1 − b²E) / (1 − qE)
    //   of the predelayed input    −abE / (1 − qE)
    //   on to the next line        (Z − g) w.
    // With the feedback gain γ, the input gain κ and the injection i, at
    // another rate: q = b² + agγ, c = gb² + aγ, κ(1 − b²E) / (1 − qE) and
    // −γbiE / (1 − qE). The pole q and R's zero c / g sit where they sit
    // at the reference rate in hertz (x becomes x^k); R, and both inputs'
    // responses, keep their gain at 0 Hz; what goes on keeps its g.
    const double g = allpassGain, b = p, a = voiced.dampingA;
    const double q = b * b + a * g, c = g * b * b + a, zero = c / g;
    const double k = referencerate::sampleRate / (double) sampleRate;
    const double pole = std::pow (q, k), movedZero = std::pow (zero, k);

    double r0 = g * shrinkRatio (q, k) / shrinkRatio (zero, k);
    double bSquared = (pole - r0 * r0 * movedZero) / (1.0 - r0 * r0);
    double feedback = 0.0, newB = 0.0;
    if (bSquared > 0.0)
    {
        newB = std::sqrt (bSquared);
        feedback = (r0 * movedZero - r0 * bSquared) / (1.0 - newB);
    }
    else
    {
        // Below the reference rate at high feedback no filter is slow enough
        // for both: with none (b = 0) the pole and the zero still sit where
        // they should, and R's gain at 0 Hz stays within a hair of its own.
        bSquared = 0.0;
        r0 = std::sqrt (pole / movedZero);
        feedback = r0 * movedZero;
    }

    // The state is kept γ times over, so that γ costs the loop no step: the
    // filter's weights of what it takes are γ(1 − b) and γi.
    ReverbDampingLoop loop;
    loop.lineGain = (float) r0;
    loop.dampingB = (float) newB;
    loop.dampingA = (float) (feedback * (1.0 - newB));
    const auto newPole = bSquared + (1.0 - newB) * r0 * feedback;
    loop.inputGain = (float) ((1.0 - b * b) / (1.0 - q) * (1.0 - newPole) / (1.0 - bSquared));
    loop.injection = newB > 0.0 ? (float) (b * a / (1.0 - q) * (1.0 - newPole) / newB) : 0.0f;
    loop.fromLine = (float) ((1.0 - g * r0) / (1.0 - r0 * r0));
    loop.fromInput = (float) ((r0 - g) / (1.0 - r0 * r0));
    loop.mixesOutput = true;

    const auto usable = std::isfinite (loop.lineGain) && std::abs (loop.lineGain) < 1.0f && loop.dampingB >= 0.0f
                     && loop.dampingB < 1.0f && std::isfinite (loop.dampingA) && std::isfinite (loop.inputGain)
                     && std::isfinite (loop.injection) && std::isfinite (loop.fromLine) && std::isfinite (loop.fromInput);
    return usable ? loop : voiced;
}
