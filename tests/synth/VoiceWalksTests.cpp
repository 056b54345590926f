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

// Long enough for any machine, however loaded, to finish what does not wait.
constexpr auto generously = 60s;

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
    // What must not wait finishes while the other thread still holds its
    // walk or change (waited for without a bound a loaded machine could
    // break); what must wait has not finished a while after it began, and
    // finishes once the other thread lets go.
    enum class Work { walk, exchange, preparation };
    struct Case
    {
        const char* name;
        bool changeHeldElsewhere;   // a preparation; otherwise a settings walk
        Work work;
        bool waits;
    };
    const Case cases[] = {
        { "a walk beside another thread's walk", false, Work::walk, false },
        { "the exchange beside a walk", false, Work::exchange, false },
        { "a preparation beside a walk", false, Work::preparation, true },
        { "a walk beside a preparation", true, Work::walk, true },
        { "the exchange beside a preparation", true, Work::exchange, false },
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
        if (c.waits)
            EXPECT_EQ (running.wait_for (100ms), std::future_status::timeout) << "it went on beside what it must wait for";
        else
            EXPECT_EQ (running.wait_for (generously), std::future_status::ready) << "it waited for the other thread";
        held.reset();
        ASSERT_EQ (running.wait_for (generously), std::future_status::ready);

        // The exchange did not happen beside what was held; a preparation
        // did, once it was let go.
        if (c.work != Work::walk)
            EXPECT_EQ (changed, c.work == Work::preparation);
    }
}

TEST (VoiceWalks, AThreadNeverWaitsForItsOwnWalkOrChange)
{
    // A walk inside a walk and a walk inside a change, on the same thread (a
    // setting pushed from within a walk, or while the list is rebuilt); the
    // exchange asked for inside a walk does not happen, and once nothing
    // runs, it does.
    VoiceWalks walks;
    auto running = std::async (std::launch::async, [&walks]
    {
        {
            const VoiceWalks::Change change (walks, true);
            EXPECT_TRUE (change.happens());
            const VoiceWalks::Walk inside (walks);
            const VoiceWalks::Change again (walks, true);
            EXPECT_TRUE (again.happens());
        }
        {
            const VoiceWalks::Walk walk (walks);
            const VoiceWalks::Walk nested (walks);
            EXPECT_FALSE (VoiceWalks::Change (walks, false).happens());
        }
        const VoiceWalks::Change exchange (walks, false);
        EXPECT_TRUE (exchange.happens());
    });
    EXPECT_EQ (running.wait_for (generously), std::future_status::ready);
}

TEST (VoiceWalksDeathTest, AChangeThatWaitsAskedForInsideAWalkStopsTheProgram)
{
    // It would change the list under the walk, and wait for a walk that
    // waits for it; with another thread's change pending, the two threads
    // would wait for each other for ever.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    VoiceWalks walks;
    EXPECT_DEATH (
        {
            const VoiceWalks::Walk walk (walks);
            const VoiceWalks::Change change (walks, true);
        },
        "");
}
