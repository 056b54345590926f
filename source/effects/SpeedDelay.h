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
        this->currentDelay += (this->targetDelay - this->currentDelay) * this->glideRate * this->glideFactor;
    }
};
} // namespace HDL
