// How the live views are paced: on screen their renders ride on the window's
// frames at their own pace, without a window their timers render, and the
// render drains first wherever the display queue allows.
#include "gui/GuiTestSupport.h"
#include "gui/PaceLog.h"
#include "gui/editor/SilencePacer.h"
#include "gui/toolkit/FramePace.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// A live view with counters for what its ticks do.
struct PacedView : juce::Component, juce::MultiTimer
{
    enum { renderTimer = 1, drainTimer = 2 };

    void timerCallback (int timerId) override { pacer.timerCallback (timerId); }

    // Each render is logged with whether a frame brought it (the timer renders
    // only once frames stopped), and the render timer's interval then.
    void rendered()
    {
        ++renders;
        const auto onFrame = pacer.isRidingFrames();
        renderLog.act (onFrame);
        if (onFrame)
            timerOnFrames.push_back (getTimerInterval (renderTimer));
    }

    int drains = 0, renders = 0;
    PaceLog renderLog;
    std::vector<int> timerOnFrames;
    SilencePacer pacer { *this, *this, drainTimer, renderTimer, [this] { ++drains; }, [this] { rendered(); } };
};
} // namespace

TEST (FramePace, ActsOncePerIntervalOnAverageAtAnyFrameRateAndStartsAfreshAfterAPause)
{
    struct Case
    {
        double framePeriod, interval;
    };
    for (const auto& c : { Case { 10.0, 24.0 }, Case { 10.0, 33.0 }, Case { 1000.0 / 60.0, 33.0 },
                           Case { 1000.0 / 144.0, 33.0 }, Case { 1000.0 / 60.0, 60.0 }, Case { 10.0, 200.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.framePeriod << " ms frames, " << c.interval << " ms pace");
        FramePace pace;
        std::vector<double> acted;
        double now = 1000.0;
        for (; now < 3000.0; now += c.framePeriod)
            if (pace.isDue (now, c.interval))
                acted.push_back (now);

        ASSERT_GE (acted.size(), 2u);
        const auto average = (acted.back() - acted.front()) / (double) (acted.size() - 1);
        EXPECT_NEAR (average, c.interval, c.framePeriod / 4.0);
        for (size_t i = 1; i < acted.size(); ++i)
            EXPECT_GE (acted[i] - acted[i - 1], c.interval - c.framePeriod - 1.0e-6);
        EXPECT_TRUE (pace.isRiding (now));
        EXPECT_FALSE (pace.isRiding (now + FramePace::framesStopAfterMs + 1.0));

        // After a pause the first frame acts, and the next ones keep the pace
        // rather than catching up.
        now += 1000.0;
        EXPECT_TRUE (pace.isDue (now, c.interval));
        int soon = 0;
        for (double t = now + c.framePeriod; t < now + c.interval - c.framePeriod; t += c.framePeriod)
            soon += pace.isDue (t, c.interval) ? 1 : 0;
        EXPECT_EQ (soon, 0);
    }
}

TEST (FramePace, OnLateFramesItNeverActsTwiceWithinHalfAnInterval)
{
    // A loaded machine: 60 Hz frames, each one late by up to two frames, so
    // some arrive right after the one before.
    for (const double interval : { 24.0, 33.0, 60.0 })
    {
        SCOPED_TRACE (testing::Message() << interval << " ms pace");
        FramePace pace;
        juce::Random random (7);
        std::vector<double> acted;
        double last = 0.0;
        for (double due = 1000.0; due < 4000.0; due += 1000.0 / 60.0)
        {
            const auto now = std::max (last, due + random.nextDouble() * 2000.0 / 60.0);
            last = now;
            if (pace.isDue (now, interval))
                acted.push_back (now);
        }
        ASSERT_GE (acted.size(), 2u);
        for (size_t i = 1; i < acted.size(); ++i)
            EXPECT_GE (acted[i] - acted[i - 1], 0.5 * interval);
        const auto average = (acted.back() - acted.front()) / (double) (acted.size() - 1);
        EXPECT_LT (average, 1.5 * interval) << "still about once an interval";
    }
}

TEST (SilencePacerOnDesktop, OnScreenTheRendersRideOnTheFramesAndWithoutAWindowTheTimerRenders)
{
    PacedView view;
    view.setSize (100, 100);
    view.pacer.setIntervals (4, 24);
    view.pacer.setBlockDuration (512.0 * 1000.0 / 48000.0);
    ASSERT_TRUE (view.pacer.drainsAtRender());

    auto& log = view.renderLog;
    const auto restart = [&]
    {
        view.renders = view.drains = 0;
        view.timerOnFrames.clear();
        log.restart();
    };

    // No window: the render timer paces, about 41 renders a second.
    restart();
    ASSERT_TRUE (log.waitFor (20));
    EXPECT_EQ (log.countOnFrames(), 0u);
    log.expectPace (24);
    EXPECT_EQ (view.getTimerInterval (PacedView::renderTimer), 24);
    EXPECT_FALSE (view.isTimerRunning (PacedView::drainTimer));
    EXPECT_EQ (view.drains, view.renders) << "each render drains first";

    // On screen the frames render at the same pace, not at every frame, and
    // the timer only watches. A loaded machine may hold frames back long
    // enough for the timer to render in between, as it should.
    view.addToDesktop (0);
    view.setVisible (true);
    ASSERT_TRUE (runMessagesUntil ([&] { return view.pacer.isRidingFrames(); }, 60000));
    restart();
    ASSERT_TRUE (log.waitFor (20, true));
    log.expectPace (24);
    EXPECT_EQ (view.drains, view.renders);
    EXPECT_EQ (view.timerOnFrames, std::vector<int> (view.timerOnFrames.size(), FramePace::watchIntervalMs))
        << "the timer only watches";

    // Silence: nothing renders, on frames or otherwise; sound starts it again.
    view.pacer.follow (false);
    restart();
    runMessages (300);
    EXPECT_EQ (view.renders, 0);
    view.pacer.follow (true);
    EXPECT_TRUE (log.waitFor (7));

    // The window goes: the timer finds the frames stopped and renders again.
    view.removeFromDesktop();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! view.pacer.isRidingFrames(); }, 60000));
    restart();
    ASSERT_TRUE (log.waitFor (20));
    EXPECT_EQ (log.countOnFrames(), 0u);
    log.expectPace (24);
    EXPECT_EQ (view.getTimerInterval (PacedView::renderTimer), 24);
}
