#pragma once

// The delay line the delay effect uses: its delay covers a fixed share of the
// remaining distance to the target on every sample (6.25e-5 at 48 kHz, about
// 63 % of a jump in a third of a second at any rate), so time changes sound as
// a smooth tape-like pitch bend rather than a click.

#include "effects/Delay.h"

namespace HDL
{
template <typename SampleType>
class SpeedDelay final : public Delay<SampleType>
{
public:
    void updateDelayTime() noexcept override
    {
        this->currentDelay = glided (this->currentDelay, this->targetDelay, this->glideRate, this->glideFactor);
    }

    // Whether the glide's next step gives back the delay it holds: it then
    // holds it for as long as the target stays.
    bool glideHolds() const noexcept
    {
        return glided (this->currentDelay, this->targetDelay, this->glideRate, this->glideFactor) == this->currentDelay;
    }

    // A block's samples through the line with its state in locals (the
    // stores into the ring could otherwise be its members, for all the
    // compiler knows): read, write and advance as the line's own, then keep
    // puts the state back. With steadyGlide (glideHolds, the target standing
    // for the block) advance skips the glide's steps, which would give back
    // the delay they hold: a chain of four operations every sample waits for.
    template <bool steadyGlide>
    class Steps
    {
    public:
        explicit Steps (SpeedDelay& owner) noexcept
            : line (owner), ring (owner.samples.data()), size ((long long) owner.samples.size()), length (owner.maximumLength),
              at (owner.writeIndex), delay (owner.currentDelay), target (owner.targetDelay), rate (owner.glideRate),
              factor (owner.glideFactor)
        {
        }

        SampleType read() const noexcept { return Delay<SampleType>::readAt (ring, size, at, delay); }

        void write (SampleType sample) noexcept
        {
            if (size != 0)
                ring[(size_t) at] = sample;
        }

        void advance() noexcept
        {
            if constexpr (! steadyGlide)
                delay = glided (delay, target, rate, factor);
            if (++at >= length)
                at = 0;
        }

        void keep() noexcept
        {
            line.writeIndex = at;
            line.currentDelay = delay;
        }

    private:
        SpeedDelay& line;
        SampleType* ring;
        long long size;
        int length, at;
        double delay, target, rate, factor;
    };

private:
    static double glided (double delay, double target, double rate, double factor) noexcept
    {
        return delay + (target - delay) * rate * factor;
    }
};
} // namespace HDL
