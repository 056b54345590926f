#pragma once

// A parameter validator's fuzz test as such tools run it: from a thread of
// its own, with no audio running, every parameter given takes five random
// values (the validator's seed), each set and read back through getValue,
// getText and getValueForText; meanwhile another thread restores states in
// turn and the calling thread runs the message loop until the fuzz is done.
// A StallWatch on each of the two threads reports every thread's stack when
// one stops moving.
//
// A test gives the rounds (passes over every parameter) that fit the
// suite's run; QUORVANE_FUZZ_ROUNDS asks for another number (200 for a run
// of the host test under load).

#include "StallWatch.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace validatorfuzz
{
// A validator gives its whole fuzz test 30 s: a single call that waits a
// third of that is a stall, and one that never returns a deadlock.
constexpr auto stallAfter = std::chrono::seconds (10);
constexpr auto deadlockAfter = std::chrono::seconds (90);

inline int rounds (int suiteRounds)
{
    if (const auto* asked = std::getenv ("QUORVANE_FUZZ_ROUNDS"))
        return std::max (1, std::atoi (asked));
    return suiteRounds;
}

struct Result
{
    int rounds = 0;
    bool validatorStalled = false, restorerStalled = false;
    std::chrono::milliseconds validatorLongestWait {}, restorerLongestWait {};

    // The figures, one line.
    void print (const char* what) const
    {
        std::printf ("%s, %d rounds: the longest wait of the validator's thread for one call %lld ms, "
                     "of the restoring thread for one restore %lld ms\n",
                     what, rounds, (long long) validatorLongestWait.count(), (long long) restorerLongestWait.count());
    }
};

// setValue is how the validator's setValue reaches the parameter (a host's
// own parameter object, or the plug-in's through its wrapper); restore (i)
// restores the i-th state; runMessages runs the message loop for a moment.
inline Result run (const std::vector<juce::AudioProcessorParameter*>& parameters, int suiteRounds,
                   const std::function<void (juce::AudioProcessorParameter&, float)>& setValue,
                   const std::function<void (size_t)>& restore,
                   std::chrono::milliseconds pauseBetweenRestores,
                   const std::function<void()>& runMessages)
{
    Result result;
    result.rounds = rounds (suiteRounds);
    std::atomic<bool> fuzzing { true };
    StallWatch validatorWatch ("The validator's thread", stallAfter, deadlockAfter);
    StallWatch restorerWatch ("The restoring thread", stallAfter, deadlockAfter);

    std::thread validator ([&]
    {
        juce::Random random (0xc63164);
        for (int round = 0; round < result.rounds; ++round)
        {
            for (auto* parameter : parameters)
            {
                for (int i = 0; i < 5; ++i)
                {
                    const float value = random.nextFloat();
                    setValue (*parameter, value);
                    parameter->getValue();
                    parameter->getValueForText (parameter->getText (value, 1024));
                    validatorWatch.step();
                }
            }
        }
        validatorWatch.finish();
        fuzzing = false;
    });

    std::thread restorer ([&]
    {
        for (size_t i = 0; fuzzing; ++i)
        {
            restore (i);
            restorerWatch.step();
            std::this_thread::sleep_for (pauseBetweenRestores);
        }
        restorerWatch.finish();
    });

    while (fuzzing)
        runMessages();
    validator.join();
    restorer.join();

    result.validatorStalled = validatorWatch.stalled();
    result.restorerStalled = restorerWatch.stalled();
    result.validatorLongestWait = validatorWatch.longestWait();
    result.restorerLongestWait = restorerWatch.longestWait();
    return result;
}
} // namespace validatorfuzz
