// The processor's message-thread work: asked for from any thread, run once
// on the message thread, at a fast pace while work comes and a slow one after
// a quiet spell; work a musician hears wakes the message thread at once.
#include "AllocationCounter.h"
#include "MessageLoop.h"
#include "processor/MessageThreadRequests.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

TEST (MessageThreadRequests, SlowsDownWhenQuietAndTheFirstRequestBringsBackTheFastPace)
{
    MessageThreadRequests requests;
    int first = 0, second = 0;
    const auto askFirst = requests.addAction ([&] { ++first; });
    const auto askSecond = requests.addAction ([&] { ++second; });
    requests.start();
    EXPECT_EQ (requests.currentIntervalMs(), MessageThreadRequests::intervalMs);

    ASSERT_TRUE (runMessagesUntil ([&] { return requests.currentIntervalMs() == MessageThreadRequests::idleIntervalMs; }));

    // Asked for many times from another thread: runs once, and the tick that
    // ran it takes up the fast pace again.
    std::thread other ([&] { for (int i = 0; i < 100; ++i) requests.post (askFirst); });
    other.join();
    ASSERT_TRUE (runMessagesUntil ([&] { return first > 0; }, 1000));
    EXPECT_EQ (first, 1);
    EXPECT_EQ (requests.currentIntervalMs(), MessageThreadRequests::intervalMs);

    // Taken by an open editor's own tick: the timer finds nothing and slows down.
    requests.post (askSecond);
    EXPECT_TRUE (requests.runPending());
    EXPECT_FALSE (requests.runPending());
    EXPECT_EQ (second, 1);

    // After stop nothing runs and the timer does not start again.
    requests.stop();
    requests.post (askFirst | askSecond);
    runMessages (300);
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 1);
    EXPECT_EQ (requests.currentIntervalMs(), 0);
}

TEST (MessageThreadRequests, WorkAskedForWithAWakeRunsWithoutWaitingForTheSlowTick)
{
    MessageThreadRequests requests;
    std::atomic<int> runs { 0 };
    const auto ask = requests.addAction ([&] { ++runs; });
    requests.start();
    ASSERT_TRUE (runMessagesUntil ([&] { return requests.currentIntervalMs() == MessageThreadRequests::idleIntervalMs; }));

    // Asked for from an audio thread's block: nothing allocated there. The
    // round comes long before the slow tick would (half its interval leaves
    // a loaded machine ample room), and the pace is the fast one again.
    long allocations = -1;
    const auto asked = juce::Time::getMillisecondCounterHiRes();
    std::thread audio ([&]
    {
        const ScopedAllocationCount counted;
        requests.postAndWake (ask);
        allocations = counted.count();
    });
    audio.join();
    ASSERT_TRUE (runMessagesUntil ([&] { return runs == 1; }, 1000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - asked, MessageThreadRequests::idleIntervalMs / 2);
    EXPECT_EQ (requests.currentIntervalMs(), MessageThreadRequests::intervalMs);
    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    // Stopping ends the waking thread; a wake after it runs nothing.
    requests.stop();
    requests.postAndWake (ask);
    runMessages (100);
    EXPECT_EQ (runs, 1);
}
