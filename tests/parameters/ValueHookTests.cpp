// A value's editor hook is replaced on one thread while another fires it: a
// replacement never returns while the replaced callback still runs.
#include "parameters/ConnectableValue.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

TEST (ValueHook, ReplacingWaitsForACallInProgressAndNothingRunsTheOldCallbackAfterwards)
{
    ConnectableValue value ("FILTERFREQ");
    std::atomic<bool> stop { false };
    std::atomic<int> fired { 0 };

    std::thread automation ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            value.setBaseValue ((float) (i % 100));
            value.setDisplayValue ((float) i);
            value.onModulationStateChanged ((i & 1) != 0);
            ++fired;
            std::this_thread::yield();
        }
    });

    // Each round installs callbacks into a short-lived object, then replaces
    // them and destroys the object: any late call would find it gone (the
    // sanitizer build reports that) or see it marked dead.
    // At least 300 rounds, and on until the other thread has fired a while.
    for (int round = 0; round < 300 || (fired < 1000 && round < 100000); ++round)
    {
        struct Listener { std::atomic<bool> alive { true }; std::atomic<int> calls { 0 }; std::atomic<int> lateCalls { 0 }; };
        auto listener = std::make_unique<Listener>();
        auto* l = listener.get();
        const auto count = [l] { (l->alive ? l->calls : l->lateCalls)++; };

        value.onBaseValueChanged = count;
        value.onDisplayValueChanged = count;
        value.onModulationStateChanged = [count] (bool) { count(); };
        std::this_thread::yield();

        value.onBaseValueChanged = nullptr;
        value.onDisplayValueChanged = nullptr;
        value.onModulationStateChanged = nullptr;
        l->alive = false;
        std::this_thread::yield();
        EXPECT_EQ (l->lateCalls.load(), 0);
        listener.reset();
    }

    stop = true;
    automation.join();
    EXPECT_GT (fired.load(), 0);
    EXPECT_FALSE (value.onBaseValueChanged);
}
