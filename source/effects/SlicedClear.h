#pragma once

// Lines zeroed a slice at a time across blocks, for an effect that is not
// processed until they are: the lines one after the other, each slice
// going on where the last ended.

#include <algorithm>
#include <array>
#include <cstddef>

namespace slicedclear
{
struct Span
{
    float* samples;
    int length;
};

// Zeroes up to maxSamples of the spans from the cleared'th sample on
// (counted through them in order), moves cleared on and returns how many it
// zeroed: 0 once every span is zeroed.
template <std::size_t numSpans>
int zeroNext (const std::array<Span, numSpans>& spans, int& cleared, int maxSamples) noexcept
{
    int zeroed = 0, before = 0;
    for (const auto& span : spans)
    {
        const int from = std::max (0, cleared - before);
        const int count = std::min (span.length - from, maxSamples - zeroed);
        if (count > 0)
        {
            std::fill_n (span.samples + from, count, 0.0f);
            zeroed += count;
            cleared += count;
        }
        before += span.length;
    }
    return zeroed;
}

} // namespace slicedclear
