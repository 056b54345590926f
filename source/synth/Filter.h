#pragma once

#include <cmath>
#include <cstring>
#include <limits>

// Common ground of every filter model in the engine: the cutoff a model works
// from, the tangent prewarp that turns it into a one-pole gain, and the output
// saturation. A FilterBank owns its filters by value and is the only caller
// outside the filters themselves; everything here runs on whichever thread
// drives that bank (the audio thread for voices and effect slots), never
// allocates and never blocks. Computation is in double precision except where
// a single-precision step is part of the sound.

// Whether two settings are the same number down to the sign of a zero and a
// NaN's payload: only then can skipping the work they would cause change
// nothing at all.
template <typename Number>
inline bool sameBits (Number a, Number b) noexcept
{
    return std::memcmp (&a, &b, sizeof (Number)) == 0;
}

// A quotient not yet divided out, for a caller that divides it into
// something else anyway and so saves a division.
struct Quotient
{
    double numerator = 0.0, denominator = 1.0;
};

// [7/6] Padé approximant of tan, double precision, as numerator and
// denominator. Only evaluated when a model recomputes its coefficients; its
// first pole sits just above pi / 2.
inline Quotient tanApproxRatio (double x) noexcept
{
    const double x2 = x * x;
    return { x * (((x2 - 378.0) * x2 + 17325.0) * x2 - 135135.0),
             (((28.0 * x2 - 3150.0) * x2 + 62370.0) * x2 - 135135.0) };
}

inline double tanApprox (double x) noexcept
{
    const auto r = tanApproxRatio (x);
    return r.numerator / r.denominator;
}

// The same ratio rewritten in powers of 1 / z^2 so that it cannot overflow;
// only reached where the direct form would (|z| above about 3e5).
float tanhApproxForLargeInput (float z) noexcept;

// [7/6] Padé approximant of tanh, single precision. It tracks tanh up to about
// |z| = 4.5 and then keeps growing roughly as z / 28: it colours, it does not clip.
inline float tanhApprox (float z) noexcept
{
    const float z2 = z * z;
    const float result = z * (((z2 + 378.0f) * z2 + 17325.0f) * z2 + 135135.0f)
                       / (((28.0f * z2 + 3150.0f) * z2 + 62370.0f) * z2 + 135135.0f);

    if (std::isfinite (result))
        return result;

    // Huge drive or input would overflow z^7 in single precision and turn the
    // output into inf or NaN; the rescaled form gives the same curve there.
    return tanhApproxForLargeInput (z);
}

// A filtered sample y mixed with its dry input at dryLevel (none at 0 or
// below), in single precision as the sound has it.
inline double mixWithDry (double input, double y, float dryLevel) noexcept
{
    if (dryLevel > 0.0f)
        return (double) ((float) input * dryLevel) + (double) ((float) y * (1.0f - dryLevel));
    return y;
}

class Filter
{
public:
    static constexpr double minimumCutoff = 20.0;
    static constexpr double maximumCutoff = 20000.0;

    // Highest working cutoff as a fraction of the sample rate. Above it the
    // prewarped gain approaches the tangent's pole and the one-pole stages stop
    // being stable; at 44.1 kHz and above the fixed 20 kHz ceiling is lower, so
    // this only bites at lower rates.
    static constexpr double maximumCutoffRatio = 0.4775;

    virtual ~Filter() = default;

    // Recomputes the coefficients when the limited cutoff differs from the one
    // they were last computed for (or a recompute was forced).
    virtual void updateCutoff() = 0;

    // Sets the model's resonance from the bank's scaled value (0..2 in normal use).
    // A NaN is ignored and the previous resonance stays.
    virtual void setResonance (double r) = 0;

    // Low/high cross-fade of the multi-mode model; other models ignore it.
    virtual void setMix (double) {}

    // A rate that is not a positive finite number (or whose reciprocal is not)
    // is ignored; until a usable rate arrives no coefficients are computed.
    virtual void setSampleRate (double newSampleRate);

    virtual double processSample (double x) = 0;

    // Clears the integrator states; coefficients, cutoff and resonance remain.
    virtual void reset() = 0;

    // Cutoff in Hz before limiting. A NaN keeps the previous working cutoff.
    void setCutoff (double newCutoff) noexcept { cutoff = newCutoff; }

    // Output saturation amount, 0..1 in normal use. A NaN or infinite drive is
    // ignored and the previous one stays.
    void setDrive (float newDrive) noexcept
    {
        if (std::isfinite (newDrive))
            drive = newDrive;
    }

    // The cutoff the coefficients are (or will be) computed from: the requested
    // cutoff limited to 20..20,000 Hz and to the rate's ceiling.
    double getCurrentCutoff() const noexcept { return currentCutoff; }

protected:
    // Shared cutoff step: limits the cutoff and tells whether the model must
    // recompute its coefficients.
    bool refreshCurrentCutoff() noexcept;

    // The state refreshCurrentCutoff leaves, taken from a twin that received
    // the same settings (see the models' copyCoefficientsFrom).
    void copyCutoffStateFrom (const Filter& twin) noexcept
    {
        currentCutoff = twin.currentCutoff;
        lastCutoff = twin.lastCutoff;
    }

    // g of the trapezoidal one-pole at currentCutoff; twoPi is the model's own
    // rounding of 2 pi, which is part of its sound.
    double prewarpedGain (double twoPi) const noexcept
    {
        return tanApprox (prewarpArgument (twoPi)) * (2.0 * sampleRate) * inverseSampleRate * 0.5;
    }

    // The same gain as a ratio, equal up to rounding, for a model that
    // divides it into its own coefficients.
    Quotient prewarpedGainRatio (double twoPi) const noexcept
    {
        const auto t = tanApproxRatio (prewarpArgument (twoPi));
        return { t.numerator * (2.0 * sampleRate) * inverseSampleRate * 0.5, t.denominator };
    }

    double prewarpArgument (double twoPi) const noexcept
    {
        return currentCutoff * twoPi * inverseSampleRate * 0.5;
    }

    // Output saturation with the model's constant k.
    double saturate (double y, float k) const noexcept
    {
        const float amount = drive > 0.0f ? drive : 0.0f;

        if (! (amount > 0.01f))
            return y;

        if (amount < 1.0f)
            return (1.0 - (double) amount) * y
                 + (double) amount * (double) tanhApprox (k * (float) y);

        return (double) tanhApprox (k * (float) (y * (double) amount));
    }

    double cutoff = 10000.0;
    float drive = 0.0f;
    double sampleRate = -1.0;
    double inverseSampleRate = 0.0;
    double currentCutoff = 10000.0;
    double cutoffCeiling = std::numeric_limits<double>::infinity();
    double lastCutoff = -1.0;
};

// What the concrete models share beyond Filter: everything a coefficient
// recompute produces lives in one Coefficients record (computed together by
// the model's updateCutoff), and the running state in one State record of
// stage values, so that both can be handed over, cleared and run as a whole.
template <typename CoefficientsType, typename StateType>
class FilterModel : public Filter
{
public:
    using Coefficients = CoefficientsType;
    using State = StateType;

    // For the second channel of a filter bank's pair, which always receives
    // exactly the settings the first one does: takes over everything
    // updateCutoff leaves (the cutoff state and the coefficients) from that
    // twin after its updateCutoff, instead of computing the same numbers again.
    // The running state stays this filter's own.
    void copyCoefficientsFrom (const FilterModel& twin) noexcept
    {
        copyCutoffStateFrom (twin);
        coefficients = twin.coefficients;
    }

    void reset() override { state = State {}; }

    const Coefficients& getCoefficients() const noexcept { return coefficients; }

protected:
    Coefficients coefficients;
    State state {};
};
