#include "gui/GuiTestSupport.h"
#include "gui/PaceLog.h"
#include "gui/toolkit/EditorContext.h"

#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

using guitest::TestEditorFrame;

TEST (EditorContext, AComponentReadsTheScaleOfItsOwnEditor)
{
    TestEditorFrame narrow (1000), wide (1400);
    juce::Component inNarrow, inWide, loose;
    narrow.addChildComponent (inNarrow);
    wide.addChildComponent (inWide);

    EXPECT_FLOAT_EQ (EditorContext::scaleOf (inNarrow).unit, 5.5f);
    EXPECT_FLOAT_EQ (EditorContext::scaleOf (inWide).unit, 7.7f);
    EXPECT_FLOAT_EQ (EditorContext::scaleOf (inWide).unitTimes7, 53.9f);
    EXPECT_EQ (EditorContext::of (loose), nullptr);

    guitest::ScopedGuiScale lastLayout (600);
    EXPECT_FLOAT_EQ (EditorContext::scaleOf (loose).unit, 3.3f);
}

TEST (EditorTick, FollowsItsComponentFromEditorToEditorAndStopsWithIt)
{
    TestEditorFrame first, second;
    auto component = std::make_unique<juce::Component>();
    int ticks = 0;
    auto tick = std::make_unique<EditorTick> (*component, [&] { ++ticks; });

    first.editorClock.tick();
    EXPECT_EQ (ticks, 0) << "a component in no editor has no clock";

    first.addChildComponent (*component);
    first.editorClock.tick();
    EXPECT_EQ (ticks, 1);

    second.addChildComponent (*component);   // moves it
    first.editorClock.tick();
    second.editorClock.tick();
    EXPECT_EQ (ticks, 2);
    EXPECT_EQ (first.editorClock.size(), 0);

    tick.reset();
    second.editorClock.tick();
    EXPECT_EQ (ticks, 2);
    EXPECT_EQ (second.editorClock.size(), 0);

    // A tick outliving its component is released with the component.
    tick = std::make_unique<EditorTick> (*component, [&] { ++ticks; });
    EXPECT_EQ (second.editorClock.size(), 1);
    component.reset();
    EXPECT_EQ (second.editorClock.size(), 0);
    tick.reset();
}

TEST (EditorClock, ATickMayRemoveAnotherAndTheTimerRunsOnlyWhileSomethingListens)
{
    EditorClock clock;
    int calls = 0;
    EditorClock::Id second = 0;
    clock.add ([&] { ++calls; clock.remove (second); });
    second = clock.add ([&] { ++calls; });

    clock.tick();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (clock.size(), 1);

    // One added during a pass runs from the next pass on; one removing itself
    // finishes its call.
    int addedCalls = 0, selfCalls = 0;
    bool addedOne = false;
    EditorClock::Id self = 0;
    clock.add ([&] { if (! std::exchange (addedOne, true)) clock.add ([&] { ++addedCalls; }); });
    self = clock.add ([&] { ++selfCalls; clock.remove (self); EXPECT_EQ (selfCalls, 1); });
    EXPECT_EQ (clock.size(), 3);
    clock.tick();
    EXPECT_EQ (addedCalls, 0);
    EXPECT_EQ (selfCalls, 1);
    EXPECT_EQ (clock.size(), 3);
    clock.tick();
    EXPECT_EQ (addedCalls, 1);
    EXPECT_EQ (selfCalls, 1);

    // Runs by itself while the message loop turns.
    calls = 0;
    runMessagesUntil ([&] { return calls >= 2; });
    EXPECT_GE (calls, 2);
}

namespace
{
std::atomic<std::uint32_t> fakeChanges { 0 };
std::uint32_t fakeChangeCount() noexcept { return fakeChanges.load(); }
} // namespace

// Ticks behind a change count run in the first pass after they were added and
// then only in passes where the count moved, each once, in their place among
// the others; a move during a pass runs them again in the next.
TEST (EditorClock, TicksBehindAChangeCountRunOnlyWhenItMoved)
{
    EditorClock clock;
    std::vector<char> order;
    clock.add ([&] { order.push_back ('a'); });
    clock.add ([&] { order.push_back ('g'); }, &fakeChangeCount);
    clock.add ([&] { order.push_back ('b'); });

    const auto pass = [&]
    {
        order.clear();
        clock.tick();
        return std::string (order.begin(), order.end());
    };

    EXPECT_EQ (pass(), "agb") << "the first pass after it was added";
    EXPECT_EQ (pass(), "ab");
    fakeChanges += 3;
    EXPECT_EQ (pass(), "agb");
    EXPECT_EQ (pass(), "ab");

    // A second one added later runs once by itself, its elder stays quiet.
    clock.add ([&] { order.push_back ('h'); }, &fakeChangeCount);
    EXPECT_EQ (pass(), "agbh");
    EXPECT_EQ (pass(), "ab");

    // A write landing after the count was read, during the pass.
    bool writeOnce = true;
    clock.add ([&] { if (std::exchange (writeOnce, false)) ++fakeChanges; });
    EXPECT_EQ (pass(), "ab") << "the new plain tick writes after the others ran";
    EXPECT_EQ (pass(), "agbh");
    EXPECT_EQ (pass(), "ab");
}

// On screen the clock ticks at its window's frames, at its own pace, and its
// timer only watches; without a window it keeps the pace itself.
TEST (EditorClockOnDesktop, RidesTheWindowsFramesAtItsOwnPaceAndTakesOverWhenTheyStop)
{
    juce::Component window;
    window.setSize (200, 200);
    EditorClock clock;
    PaceLog ticks;
    // A tick on a frame finds the frames just seen; the timer ticks only once
    // they stopped.
    clock.add ([&] { ticks.act (clock.isRidingFrames()); });
    clock.followFramesOf (&window);

    // No window yet: the clock's own timer.
    ticks.restart();
    ASSERT_TRUE (ticks.waitFor (8));
    EXPECT_EQ (ticks.countOnFrames(), 0u);
    ticks.expectPace (EditorClock::intervalMs);

    // On screen: the frames tick, about 30 a second, not one a frame. A
    // loaded machine may hold frames back long enough for the timer to tick
    // in between, as it should.
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (runMessagesUntil ([&] { return clock.isRidingFrames(); }, 60000));
    ticks.restart();
    ASSERT_TRUE (ticks.waitFor (20, true));
    ticks.expectPace (EditorClock::intervalMs);

    // The window goes: the clock's timer finds the frames stopped and ticks.
    window.removeFromDesktop();
    ASSERT_TRUE (runMessagesUntil ([&] { return ! clock.isRidingFrames(); }, 60000));
    ticks.restart();
    ASSERT_TRUE (ticks.waitFor (8));
    EXPECT_EQ (ticks.countOnFrames(), 0u);
    ticks.expectPace (EditorClock::intervalMs);

    clock.followFramesOf (nullptr);
}
