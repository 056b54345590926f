#pragma once

#include <algorithm>

// Turns a pan position into left and right gains with the balanced law: the
// centre keeps both channels at unity and panning only attenuates the far
// channel, linearly, to 0 at the extreme. A voice owns one for its own pan and
// one per oscillator; its per-sample render writes `pan` (clamped to -1..1) and
// reads the gains directly. The gains are recomputed only when the position
// really changed, so a steady pan costs one comparison.
struct FastPanner
{
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    float lastPan = -2.0f;   // outside the range, so the first update computes
    float pan = 0.0f;        // -1 (left) .. 1 (right)

    FastPanner() noexcept { update(); }

    void update() noexcept
    {
        // A NaN on either side counts as a change (and then gives unity gains).
        if (pan == lastPan)
            return;

        const float n = (1.0f + pan) * 0.5f;
        leftGain = 2.0f * std::min (0.5f, 1.0f - n);
        rightGain = 2.0f * std::min (0.5f, n);
        lastPan = pan;
    }
};
