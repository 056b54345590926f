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
    int first = 0, second = 0, paceAfterFirst = -1;
    const auto askFirst = requests.addAction ([&]
    {
        ++first;
        juce::MessageManager::callAsync ([&] { paceAfterFirst = requests.currentIntervalMs(); });
    });
    const auto askSecond = requests.addAction ([&] { ++second; });
    requests.start();
    EXPECT_EQ (requests.currentIntervalMs(), MessageThreadRequests::intervalMs);

    ASSERT_TRUE (runMessagesUntil ([&] { return requests.currentIntervalMs() == MessageThreadRequests::idleIntervalMs; }));

    // Asked for many times from another thread: runs once, and the tick that
    // ran it takes up the fast pace again. The pace is read in a call the
    // action posts, which runs as soon as that tick ends: a loaded machine
    // may let the next tick find nothing and slow down again before the
    // loop below looks.
    std::thread other ([&] { for (int i = 0; i < 100; ++i) requests.post (askFirst); });
    other.join();
    ASSERT_TRUE (runMessagesUntil ([&] { return first > 0 && paceAfterFirst >= 0; }));
    EXPECT_EQ (first, 1);
    EXPECT_EQ (paceAfterFirst, MessageThreadRequests::intervalMs);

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

    // Asked for from an audio thread's block: nothing allocated there.
    long allocations = -1;
    std::thread audio ([&]
    {
        const ScopedAllocationCount counted;
        requests.postAndWake (ask);
        allocations = counted.count();
    });
    audio.join();
    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (allocations, 0);
    }

    // The message thread has not run since: an open editor's tick takes the
    // work now, so every later round finds nothing. A slow tick that finds
    // nothing keeps the slow pace; only the round the wake asked for, which
    // waits for no tick, brings back the fast one. However late a loaded
    // machine runs that round, nothing else can be mistaken for it.
    EXPECT_TRUE (requests.runPending());
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (requests.currentIntervalMs(), MessageThreadRequests::idleIntervalMs);
    EXPECT_TRUE (runMessagesUntil ([&] { return requests.currentIntervalMs() < MessageThreadRequests::idleIntervalMs; }))
        << "the wake asked the message thread for no round of its own";

    // The work itself, asked for with a wake, is run.
    requests.postAndWake (ask);
    EXPECT_TRUE (runMessagesUntil ([&] { return runs == 2; }));

    // Stopping ends the waking thread; a wake after it runs nothing.
    requests.stop();
    requests.postAndWake (ask);
    runMessages (100);
    EXPECT_EQ (runs, 2);
}

// A stop while wakes keep coming (a processor deleted while its voices are
// still being asked for) ends: the waking thread never sleeps through the
// stop's own wake. Each round's stop runs on a thread of its own, so a stop
// that never returns fails the test instead of hanging it (its requests are
// then left behind on purpose).
TEST (MessageThreadRequests, AStopWhileWakesKeepComingAlwaysEnds)
{
    for (int round = 0; round < 500; ++round)
    {
        auto* requests = new MessageThreadRequests();
        const auto ask = requests->addAction ([] {});
        requests->start();

        std::atomic<bool> asking { true }, stopped { false };
        std::thread poster ([&]
        {
            while (asking.load())
                requests->postAndWake (ask);
        });
        std::thread stopper ([&]
        {
            requests->stop();
            stopped = true;
        });
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
        while (! stopped.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::yield();
        asking = false;
        poster.join();
        if (! stopped.load())
        {
            stopper.detach();
            FAIL() << "round " << round << ": the stop waited for a waking thread that slept through it";
        }
        stopper.join();
        delete requests;
    }
}
