#pragma once

#include "synth/DoublePair.h"
#include "synth/VAOnePoleFilter.h"

#include <array>
#include <utility>

// Integrator states of the four stages, in signal order.
template <typename Sample>
using LadderState = std::array<Sample, 4>;

// The ladder as its maths states it: the loop input u, solved without a unit
// delay from the input and the stages' feedback sum, runs through four
// one-pole stages in series, and the output mixes u and the stage outputs.
// Each stage waits on the one before, so a sample is one long serial chain;
// the engine runs the same filter in its state-space form (LadderCoefficients
// below), built from these numbers.
struct LadderDirectForm
{
    // Weights of the loop input u and of the four stage outputs y1 .. y4 in
    // the output, by mode.
    struct OutputWeights
    {
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0, e = 0.0;
    };

    double G = 1.0;                    // every stage's integrator gain g / (1 + g)
    double stageBeta = 0.0;            // every stage's weight in the feedback sum
    double effectiveResonance = 0.0;   // K, limited to 0..3.88
    double alpha0 = 1.0;               // loop input gain 1 / (1 + K G^4)
    OutputWeights weights;

    // g, the stages' prewarped gain, as a ratio.
    static LadderDirectForm compute (Quotient g, double resonance, int mode) noexcept;

    // One sample before the output saturation.
    double run (LadderState<double>& z, double x) const noexcept
    {
        const double sigma = stageBeta * z[0] + stageBeta * z[1] + stageBeta * z[2] + stageBeta * z[3];

        const double u = (x - effectiveResonance * sigma) * alpha0;
        const double y1 = onepole::lowPass (z[0], u, G);
        const double y2 = onepole::lowPass (z[1], y1, G);
        const double y3 = onepole::lowPass (z[2], y2, G);
        const double y4 = onepole::lowPass (z[3], y3, G);

        const auto& w = weights;
        return w.a * u + w.b * y1 + w.c * y2 + w.d * y3 + w.e * y4;
    }
};

// The same filter in state-space form: between the input and the output
// saturation the ladder is linear, so one sample is
//     z' = A z + b x,   y = c . z + d x
// with z the four integrator states. The new states depend only on the old
// ones and the input, not on each other, so a sample is one short step of
// independent products instead of the direct form's chain of four stages.
// A has a fixed shape: every row holds the loop input's share of the state
// sum (loopShare[i] times z0 + z1 + z2 + z3), the stage's own state (ownShare)
// and, below the diagonal, the states reaching it through the stages between,
// which depend only on the distance (lowerShare[distance - 1]); only those
// numbers are kept. Computed together from the direct form's numbers, only
// when they change.
struct LadderCoefficients
{
    double loopShare[4] {};
    double lowerShare[3] {};
    double ownShare = 1.0;
    double b[4] {};
    double c[4] {};
    double d = 0.0;

    static LadderCoefficients compute (Quotient g, double resonance, int mode) noexcept;
};

// Four low-pass one-pole stages in one resonant feedback loop, solved without a
// unit delay, with six outputs mixed from the loop input and the stage outputs.
// A FilterBank holds a left and a right one and selects the mode from the
// user's filter type (types 0..6).
class LadderFilter final : public FilterModel<LadderCoefficients, LadderState<double>>
{
public:
    // Output modes: even numbers are the four-pole responses.
    enum Mode : int
    {
        lowPass4 = 0,
        lowPass2 = 1,
        bandPass4 = 2,
        bandPass2 = 3,
        highPass4 = 4,
        highPass2 = 5
    };

    static constexpr double maximumResonance = 3.88;

    void updateCutoff() override;

    // r is the bank's 0..2 value; the feedback amount K = r * 3.88 is limited to
    // 0..3.88 when the coefficients are computed. A changed value forces a
    // recompute; the same value again leaves the coefficients as they are.
    void setResonance (double r) override;

    // Inline so that the bank's per-sample dispatch compiles into one body.
    double processSample (double x) override { return saturate (run (coefficients, state, x), outputSaturation); }

    // One sample before the output saturation, on one channel or on a pair of
    // channels side by side. The grouping of the sums is fixed here, so a pair
    // gives bit for bit what each channel gives on its own.
    template <typename Sample, typename CoefficientSet = Coefficients>
    static Sample run (const CoefficientSet& k, LadderState<Sample>& z, Sample x) noexcept
    {
        const Sample sum = (z[0] + z[1]) + (z[2] + z[3]);
        const auto& l = k.lowerShare;

        const Sample y = ((k.c[0] * z[0] + k.c[1] * z[1]) + (k.c[2] * z[2] + k.c[3] * z[3])) + k.d * x;
        z = { (k.loopShare[0] * sum + k.ownShare * z[0]) + k.b[0] * x,
              (k.loopShare[1] * sum + (l[0] * z[0] + k.ownShare * z[1])) + k.b[1] * x,
              (k.loopShare[2] * sum + ((l[1] * z[0] + l[0] * z[1]) + k.ownShare * z[2])) + k.b[2] * x,
              (k.loopShare[3] * sum + ((l[2] * z[0] + l[1] * z[1]) + (l[0] * z[2] + k.ownShare * z[3]))) + k.b[3] * x };
        return y;
    }

    // Both filters of a bank's pair, one sample each, with the channels side
    // by side; exactly what each one's processSample gives. The pair always
    // holds the same coefficients (the bank copies the left one's).
    static void processPair (LadderFilter& left, LadderFilter& right, double& leftSample, double& rightSample) noexcept
    {
        LadderState<DoublePair> z { DoublePair (left.state[0], right.state[0]), DoublePair (left.state[1], right.state[1]),
                                    DoublePair (left.state[2], right.state[2]), DoublePair (left.state[3], right.state[3]) };
        const DoublePair y = run (left.coefficients, z, DoublePair (leftSample, rightSample));

        for (size_t i = 0; i < 4; ++i)
        {
            left.state[i] = z[i].left();
            right.state[i] = z[i].right();
        }

        leftSample = left.saturate (y.left(), outputSaturation);
        rightSample = right.saturate (y.right(), outputSaturation);
    }

    // processPair over a stretch of samples in place, the states held side by
    // side throughout. Each channel's sample is then mixed with its dry input
    // as the bank does when dryLevel is above 0; a channel whose result is not
    // finite starts again from rest and gives 0, exactly as after its reset().
    static void processPairRun (LadderFilter& left, LadderFilter& right, float* leftSamples, float* rightSamples,
                                int numSamples, float dryLevel) noexcept;

    // One bank's pair and its stretch of samples, as processPairRun takes them.
    struct PairRun
    {
        LadderFilter& left;
        LadderFilter& right;
        float* leftSamples;
        float* rightSamples;
        float dryLevel;
    };

    // processPairRun on two independent pairs (two voices' filters) over
    // stretches of the same length, each exactly as it gives on its own. One
    // pair's sample is a serial chain that leaves the processor idle between
    // its steps; two chains in one loop fill those gaps.
    static void processTwoPairRuns (const PairRun& first, const PairRun& second, int numSamples) noexcept;

    // Whether processTwoPairRuns may put both pairs in one register of four
    // lanes where the processor has them (AVX, looked for once); the tests
    // switch it off to compare with the two-lane loop, which gives the same
    // samples.
    static void allowWideLanes (bool allowed) noexcept;
    static bool wideLanesAvailable() noexcept;

    // Takes effect at the next updateCutoff (a changed mode forces a
    // recompute); unknown modes act as four-pole low-pass.
    void setMode (int newMode) noexcept;

private:
    static constexpr float outputSaturation = 3.5f;

    // The stretch loops, in LadderFilter.cpp.
    struct PairStretch;

    int mode = lowPass4;
    double resonance = 0.0;
};
