#pragma once

// The hyperbolic tangent of a run of floats, several at a time: the
// saturation's tanh curve spends a sample's worth of C library call on every
// sample, and most of that call is a chain of float operations that lanes can
// share. Each lane does the C library's own float operations, in its order
// (its reduction, polynomial and corrections for expm1, then tanh's division),
// with every branch it would take worked out for all lanes and the lane's own
// result picked; so where the library is the GNU one each result has
// std::tanh's bits, under the default floating-point mode and with denormals
// flushed alike. Nothing here allocates or locks; safe on the audio thread.
class LaneTanh
{
public:
    // Replaces every sample x of the range by tanh (x).
    static void apply (float* samples, int numSamples) noexcept;

    // Whether apply may run eight lanes in the wider registers on processors
    // that have them (on by default). Both widths give the same bits; the
    // tests compare them.
    static void allowWideLanes (bool allowed) noexcept;
    static bool wideLanesAvailable() noexcept;
    static bool wideLanesInUse() noexcept;
};
