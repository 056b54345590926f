// A voice's control-rate clock; see the header.
#include "synth/ControlTicks.h"

#include <algorithm>
#include <cstdint>

int ControlTicks::nextStretch (int divisor, int maxLength, bool& controlTick) noexcept
{
    // The counter moves on once per sample as the stretch is measured, and
    // stays below the divisor except just after the divisor was lowered, so
    // the remainder is rarely needed.
    const auto isTick = [this, divisor] { return counter < divisor ? counter == 0 : counter % divisor == 0; };
    const auto count = [this, divisor]
    {
        if (++counter >= divisor && counter % divisor == 0)
            counter = 0;
    };

    // The counter below the divisor, as it nearly always is: the stretch runs
    // to the next tick, where the counter comes back to 0.
    if (counter < divisor)
    {
        controlTick = counter == 0;
        const int length = std::min (maxLength, divisor - counter);
        counter += length;
        if (counter == divisor)
            counter = 0;
        return length;
    }

    controlTick = isTick();
    count();

    int length = 1;
    for (; length < maxLength && ! isTick(); ++length)
        count();
    return length;
}

int ControlTicks::skip (int divisor, int numSamples) noexcept
{
    // The counter as nextStretch moves it: a tick wherever it comes back to
    // a multiple of the divisor.
    const int sinceTick = counter % divisor;
    counter = (int) (((std::int64_t) sinceTick + numSamples) % divisor);
    return sinceTick == 0 ? 0 : divisor - sinceTick;
}
