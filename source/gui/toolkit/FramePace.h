#pragma once

#include <juce_core/juce_core.h>
#include <algorithm>

// Work that repeats at its own interval (a clock's tick, a live view's render)
// can ride on the frames of its window, which wake the message thread anyway,
// instead of waking it with a timer of its own. This picks the frames to act
// on: one per interval on average, each at most half a frame early, at any
// frame rate. A timer takes over while frames stop coming (a hidden window,
// no window at all), and only watches, slowly, while they come. Message thread.
class FramePace
{
public:
    // How often the timer looks whether frames still come, while they do.
    static constexpr int watchIntervalMs = 250;

    // Frames are taken as stopped once none came for this long.
    static constexpr double framesStopAfterMs = 100.0;

    static double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

    // At each frame: whether to act on it. Never twice within half an
    // interval: on a loaded machine a late frame is often followed at once by
    // the next, and catching up on that one would bunch two acts together.
    bool isDue (double now, double intervalMs) noexcept
    {
        const auto framePeriod = std::min (now - lastFrameMs, intervalMs);
        lastFrameMs = now;
        if (now + 0.5 * framePeriod < nextMs || now - lastActMs < 0.5 * intervalMs)
            return false;

        // After a pause the pace starts again from here, rather than catching up.
        nextMs = now - nextMs > intervalMs ? now + intervalMs : nextMs + intervalMs;
        lastActMs = now;
        return true;
    }

    // The timer acted: the next frame to act on is one interval on.
    void actedAt (double now, double intervalMs) noexcept
    {
        nextMs = now + intervalMs;
        lastActMs = now;
    }

    // Whether frames came lately.
    bool isRiding (double now) const noexcept { return now - lastFrameMs < framesStopAfterMs; }

    // Forgets the frames seen (a new window): the timer paces until frames come.
    void reset() noexcept { lastFrameMs = nextMs = lastActMs = -1.0e12; }

private:
    double lastFrameMs = -1.0e12, nextMs = -1.0e12, lastActMs = -1.0e12;
};
