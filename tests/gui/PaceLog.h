#pragma once

// The acts of work that keeps a pace of its own on the message thread (the
// editor clock's ticks, a live view's renders): when each came, and whether a
// frame of its window brought it. A loaded machine delays acts and never
// brings them sooner, so the pace is read in ways load cannot break: acts are
// waited for instead of counted over a fixed time, the most that may have come
// is measured against the time that actually passed, and the pace itself is
// read from the shortest gap between two acts, which one quiet moment of the
// machine is enough to show.

#include "MessageLoop.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <vector>

class PaceLog
{
public:
    struct Act
    {
        double atMs;
        bool onFrame;
    };

    // From the work's act: whether its window's frame brought it.
    void act (bool onFrame) { acts.push_back ({ nowMs(), onFrame }); }

    // Forgets the acts so far; the time passed counts from here.
    void restart()
    {
        acts.clear();
        startMs = nowMs();
    }

    // Runs the message loop until this many acts came since the restart (or
    // as many brought by frames, if onFramesOnly); false after a minute.
    bool waitFor (std::size_t count, bool onFramesOnly = false)
    {
        return runMessagesUntil ([&] { return (onFramesOnly ? countOnFrames() : acts.size()) >= count; }, 60000);
    }

    std::size_t countOnFrames() const
    {
        return (std::size_t) std::count_if (acts.begin(), acts.end(), [] (const Act& a) { return a.onFrame; });
    }

    // About one act an interval: never more than one an interval over the time
    // that passed (a few for the pace's start), never a frame's act within half
    // an interval of the act before (a timer's late tick may be followed soon by
    // the next, frames never), and at least once two acts no more than two
    // intervals apart (far slower would mean another pace).
    void expectPace (double intervalMs) const
    {
        ASSERT_GE (acts.size(), 2u);
        const auto passed = acts.back().atMs - startMs;
        EXPECT_LE ((double) acts.size(), 1.1 * passed / intervalMs + 3.0)
            << acts.size() << " acts in " << passed << " ms: more than one an interval";

        auto shortest = 1.0e12, shortestBeforeAFrame = 1.0e12;
        for (std::size_t i = 1; i < acts.size(); ++i)
        {
            const auto gap = acts[i].atMs - acts[i - 1].atMs;
            shortest = std::min (shortest, gap);
            if (acts[i].onFrame)
                shortestBeforeAFrame = std::min (shortestBeforeAFrame, gap);
        }
        EXPECT_GE (shortestBeforeAFrame, 0.5 * intervalMs) << "two acts bunched together on frames";
        EXPECT_LE (shortest, 2.0 * intervalMs) << "no two acts came within two intervals";
    }

    std::vector<Act> acts;

private:
    static double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    double startMs = nowMs();
};
