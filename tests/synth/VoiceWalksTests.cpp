// Who may walk the playing voices and when their list may change: a walk
// never waits for another walk; a change of the list waits for the walks on
// other threads (or, as the exchange does in real time, does not happen
// while one runs), and a walk waits only for a change that may wait.
#include "synth/VoiceWalks.h"
#include "HeldElsewhere.h"

#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// A walk, or a change of the list that waits for walks, held on another thread.
HeldElsewhere::Hold walkOrChange (VoiceWalks& walks, bool change)
{
    return [&walks, change] (const std::function<void()>& whileHeld)
    {
        std::optional<VoiceWalks::Walk> walk;
        std::optional<VoiceWalks::Change> changing;
        if (change)
            changing.emplace (walks, true);
        else
            walk.emplace (walks);
        whileHeld();
    };
}
} // namespace

TEST (VoiceWalks, WhoWaitsForWhatAnotherThreadHolds)
{
    enum class Work { walk, exchange, preparation };
    struct Case
    {
        const char* name;
        bool changeHeldElsewhere;   // a preparation; otherwise a settings walk
        Work work;
        bool finishesAtOnce;
    };
    const Case cases[] = {
        { "a walk beside another thread's walk", false, Work::walk, true },
        { "the exchange beside a walk", false, Work::exchange, true },
        { "a preparation beside a walk", false, Work::preparation, false },
        { "a walk beside a preparation", true, Work::walk, false },
        { "the exchange beside a preparation", true, Work::exchange, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceWalks walks;
        std::optional<HeldElsewhere> held;
        held.emplace (walkOrChange (walks, c.changeHeldElsewhere));

        bool changed = false;
        auto running = std::async (std::launch::async, [&]
        {
            if (c.work == Work::walk)
            {
                const VoiceWalks::Walk walk (walks);
                const VoiceWalks::Walk nested (walks);
                return;
            }
            changed = VoiceWalks::Change (walks, c.work == Work::preparation).happens();
        });
        const bool finished = running.wait_for (200ms) == std::future_status::ready;
        held.reset();
        running.wait();

        EXPECT_EQ (finished, c.finishesAtOnce);
        // The exchange did not happen beside what was held; a preparation
        // did, once it was let go.
        if (c.work != Work::walk)
            EXPECT_EQ (changed, c.work == Work::preparation);
    }
}

TEST (VoiceWalks, AThreadNeverWaitsForItsOwnWalkOrChange)
{
    // A change made inside a walk, and a walk inside a change, on the same
    // thread (a setting pushed while the list is rebuilt, say); and, once
    // nothing runs, the exchange happens.
    VoiceWalks walks;
    auto running = std::async (std::launch::async, [&walks]
    {
        {
            const VoiceWalks::Walk walk (walks);
            const VoiceWalks::Change change (walks, true);
            EXPECT_TRUE (change.happens());
            const VoiceWalks::Walk inside (walks);
        }
        const VoiceWalks::Change exchange (walks, false);
        EXPECT_TRUE (exchange.happens());
    });
    EXPECT_EQ (running.wait_for (10s), std::future_status::ready);
}
