#pragma once

// Where a slow one-pole smoother stands once it has followed a periodic
// signal for a long time: the chorus and the flutter (ModulatedDelay) start
// their delay smoothers there, so an effect that starts sounds from its first
// block as it does after running for a while, instead of sweeping in for
// seconds. Pure arithmetic, no allocation: audio-thread safe.
//
// The smoother steps s += (x − s) × share, once per call, and the signal
// moves cyclesPerStep of its period between calls. Its steady value is the
// signal's past weighted by the smoother's exponential memory; with λ the
// memory's decay per call and β = λ / cyclesPerStep its decay per period,
//     s = ∫₀^∞ β e^(−βu) g (phase − u) du
//       = ∫₀^1 β e^(−βu) g (phase − u) du / (1 − e^(−β)),
// the second form because g repeats every period. A memory far shorter than
// a period (β large) needs only the last 40 / β of it. The integral runs in
// pieces between the phases where g jumps or bends, each piece in short
// stretches of four-point Gauss-Legendre: a few hundred evaluations of g.

#include <algorithm>
#include <array>
#include <cmath>

namespace steadysmoother
{
// g: the signal as a function of the phase within its period (0 ≤ p < 1);
// breaks: the phases (within 0..1) where g jumps or bends, besides 0;
// phase: where the signal stood at the last call.
template <typename Signal, size_t numBreaks>
double steadyValue (Signal&& g, double phase, double cyclesPerStep, double share, const std::array<double, numBreaks>& breaks) noexcept
{
    const auto wrapped = [] (double p) { return p - std::floor (p); };

    if (! (share > 0.0 && share < 1.0))
        return g (wrapped (phase));

    // A signal that moves too little within the smoother's memory to tell
    // (a rate of 0 among them) holds the value it stands at.
    const double decayPerCall = -std::log1p (-share);
    const double beta = decayPerCall / std::abs (cyclesPerStep);
    if (! (beta < 1.0e12 && std::isfinite (phase)))
        return g (wrapped (std::isfinite (phase) ? phase : 0.0));

    // The part of the past that counts, and the stretch of one quadrature.
    constexpr double memorySpans = 40.0;
    const double span = std::min (1.0, memorySpans / beta);
    const double stretch = std::min (1.0 / 32.0, 0.5 / beta);
    // Going back in time, the signal runs backwards through its phases when
    // it steps forwards.
    const double direction = cyclesPerStep >= 0.0 ? 1.0 : -1.0;
    const auto signalAt = [&] (double u) { return g (wrapped (phase - direction * u)); };

    // The pieces' ends: 0, every u in (0, span) where the signal crosses a
    // break or the end of its period, and span.
    std::array<double, 2 * (numBreaks + 1) + 2> ends {};
    size_t numEnds = 0;
    ends[numEnds++] = 0.0;
    const auto addCrossings = [&] (double at)
    {
        for (double u = wrapped (direction * (phase - at)); u < span && numEnds + 1 < ends.size(); u += 1.0)
            if (u > 0.0)
                ends[numEnds++] = u;
    };
    addCrossings (0.0);
    for (const double b : breaks)
        addCrossings (b);
    std::sort (ends.begin() + 1, ends.begin() + (std::ptrdiff_t) numEnds);
    ends[numEnds++] = span;

    constexpr double nodes[] = { -0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526 };
    constexpr double weights[] = { 0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538 };

    double integral = 0.0;
    for (size_t k = 0; k + 1 < numEnds; ++k)
    {
        const double from = ends[k], to = ends[k + 1];
        if (! (to > from))
            continue;
        const int count = std::max (1, (int) std::ceil ((to - from) / stretch));
        const double width = (to - from) / count;
        for (int n = 0; n < count; ++n)
        {
            const double middle = from + (n + 0.5) * width;
            double sum = 0.0;
            for (size_t i = 0; i < std::size (nodes); ++i)
            {
                const double u = middle + 0.5 * width * nodes[i];
                sum += weights[i] * std::exp (-beta * u) * signalAt (u);
            }
            integral += 0.5 * width * beta * sum;
        }
    }

    return integral / -std::expm1 (-beta * span);
}
} // namespace steadysmoother
