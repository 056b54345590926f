#pragma once

// A delay line for the delay effect: a ring of samples written one sample at a
// time and read at a delay (in samples) that glides toward a target; how it
// glides is the subclass's updateDelayTime (SpeedDelay). DelayModule owns two,
// one per side, and runs them on the audio thread; prepare sizes the ring.
// The delay itself is kept in double precision: in single precision a glide
// toward a long delay stalls a few hundred samples short of its target.

#include <algorithm>
#include <cmath>
#include <vector>

namespace HDL
{
template <typename SampleType>
class Delay
{
public:
    virtual ~Delay() = default;

    // Moves the current delay one step toward the target.
    virtual void updateDelayTime() noexcept = 0;

    // The glide's share of the remaining distance per sample at the reference
    // rate (ReferenceRate.h).
    static constexpr double referenceGlideRate = 2.0833768e-05;

    // Sizes the ring to hold the given number of samples; the delay time share
    // (setTime) is a fraction of that length. Clears the ring when its size
    // changes, since old content is meaningless at a new rate. glideScale is
    // reference samples per sample, so a glide takes the same time at any rate.
    // Not for the audio thread.
    // Returns whether the ring was emptied.
    bool prepare (int length, double glideScale = 1.0)
    {
        if (length < 1)
            length = 1;

        maximumLength = length;
        lengthFactor = (double) length;
        glideRate = referenceGlideRate * glideScale;

        if ((int) samples.size() == length)
            return false;

        samples.assign ((size_t) length, SampleType());
        writeIndex = 0;
        return true;
    }

    // Target = share × line length; the share is limited to the line.
    void setTime (SampleType share) noexcept
    {
        if (std::isfinite (share))
            targetDelay = std::fmin (std::fmax ((double) share, 0.0), 1.0) * lengthFactor;
    }

    // The sample at the current delay, read before this sample's write: a delay d
    // above 1 sounds as ceil (d) − 1 samples, and d of 1 or less reaches the
    // oldest part of the line. The index wraps with a true modulo, so any delay
    // reads inside the ring.
    SampleType read() const noexcept
    {
        return readAt (samples.data(), (long long) samples.size(), writeIndex, currentDelay);
    }

    void write (SampleType sample) noexcept
    {
        if (! samples.empty())
            samples[(size_t) writeIndex] = sample;
    }

    // Glides the delay one step and moves on to the next sample.
    void advance() noexcept
    {
        updateDelayTime();

        if (++writeIndex >= maximumLength)
            writeIndex = 0;
    }

    // Empty, written from the start again as when it was sized.
    void clear() noexcept
    {
        std::fill (samples.begin(), samples.end(), SampleType());
        writeIndex = 0;
    }

    // Written from the start again, its slots left as they are (the owner
    // zeroes them before the line is read).
    void rewind() noexcept { writeIndex = 0; }

    // The delay and its target as another line's stand, the ring untouched:
    // a line that takes over another's sound glides on where it stood.
    void takeGlideOf (const Delay& other) noexcept
    {
        currentDelay = other.currentDelay;
        targetDelay = other.targetDelay;
    }

    // The delay stands at its target at once: a line that starts takes its
    // time as it would stand after a few seconds of gliding toward it.
    void jumpToTarget() noexcept { currentDelay = targetDelay; }

    // numSamples steps of the glide at once (for samples not processed).
    void glideOver (long long numSamples) noexcept
    {
        currentDelay = targetDelay + (currentDelay - targetDelay) * std::pow (1.0 - glideRate * glideFactor, (double) numSamples);
    }

    const SampleType* getSamples() const noexcept { return samples.data(); }
    SampleType* getWritableSamples() noexcept    { return samples.data(); }
    int getWriteIndex() const noexcept          { return writeIndex; }

    double getCurrentDelay() const noexcept     { return currentDelay; }
    double getTargetDelay() const noexcept      { return targetDelay; }
    int getLength() const noexcept              { return maximumLength; }

protected:
    // read, for a ring of size slots whose next write is at writeIndex.
    static SampleType readAt (const SampleType* ring, long long size, int writeIndex, double currentDelay) noexcept
    {
        if (size == 0)
            return SampleType();

        const auto position = (double) writeIndex - currentDelay;

        // A delay within the line reads less than a length behind the write:
        // truncation corrected downwards is the floor there, and one addition
        // or subtraction the modulo (the same slot, without a division a sample).
        if (position > -1.0e9 && position < 1.0e9) [[likely]]
        {
            auto whole = (long long) position;
            whole -= (double) whole > position ? 1 : 0;
            const auto next = whole + 1;
            if (next >= -size && next < 2 * size)
                return ring[(size_t) (next < 0 ? next + size : (next >= size ? next - size : next))];
        }

        auto index = std::isfinite (position) ? (long long) std::floor (position) + 1 : (long long) writeIndex;
        index %= size;

        if (index < 0)
            index += size;

        return ring[(size_t) index];
    }

    int maximumLength = 48000;
    double lengthFactor = 0.0;
    double currentDelay = 0.0;
    double targetDelay = 0.0;
    int writeIndex = 0;
    std::vector<SampleType> samples;
    double glideRate = referenceGlideRate;
    double glideFactor = 3.0;
};
} // namespace HDL
