#pragma once

// The sample rate the engine's sample-count constants were voiced at. Where a
// unit holds a length or a step in samples (a glide step, a noise hold, a reverb
// ring, a smoothing ramp), it is a length at this rate and is scaled to the rate
// the unit runs at, so the engine sounds the same at every sample rate and
// exactly as before at this one.
namespace referencerate
{
inline constexpr double sampleRate = 48000.0;

// Reference samples per sample at the given rate: 1 at the reference rate,
// 0.5 at twice it. A rate that cannot be divided by gives 1.
inline double samplesPerSample (double rate) noexcept
{
    return rate > 0.0 && rate < 1.0e300 ? sampleRate / rate : 1.0;
}

// Samples at the given rate per reference sample: the reciprocal of the above.
inline double scaleAt (double rate) noexcept
{
    return rate > 0.0 && rate < 1.0e300 ? rate / sampleRate : 1.0;
}
} // namespace referencerate
