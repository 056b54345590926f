// Who may walk the playing voices and when their list may change: the thread
// that renders walks without waiting for anyone; any other walks under the
// walk lock; a change of the list waits for every walk on another thread (or,
// as the exchange does in real time, does not happen while one runs).
#include "synth/VoiceWalks.h"

#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// A walk made on a thread of its own, held until let go; that thread renders
// first when asked to.
class WalkOnAnotherThread
{
public:
    WalkOnAnotherThread (VoiceWalks& walks, bool renders)
        : holder ([this, &walks, renders]
          {
              if (renders)
                  walks.renderOnThisThread();
              const VoiceWalks::Walk walk (walks);
              taken.set_value();
              letGo.get_future().wait_for (std::chrono::minutes (1));
          })
    {
        taken.get_future().wait_for (10s);
    }

    ~WalkOnAnotherThread()
    {
        letGo.set_value();
        holder.join();
    }

private:
    std::promise<void> taken, letGo;
    std::thread holder;
};

// Whether the work, on a thread of its own, finishes while the walk elsewhere
// is held (it is let go of afterwards in any case).
bool finishesBesideTheWalk (std::optional<WalkOnAnotherThread>& walk, const std::function<void()>& work)
{
    auto running = std::async (std::launch::async, work);
    const bool finished = running.wait_for (200ms) == std::future_status::ready;
    walk.reset();
    running.wait();
    return finished;
}
} // namespace

TEST (VoiceWalks, WhoWaitsForAWalkOnAnotherThread)
{
    // Held on another thread: a knob listener's walk, or the walk of the
    // thread that rendered last (a bounce ran there) while the host prepares.
    struct Case
    {
        const char* name;
        bool walkerRenders;
        bool workRenders;
        bool workChangesTheList;
        bool waitsForWalks;
        bool finishesAtOnce;
    };
    const Case cases[] = {
        { "the renderer walks beside a knob's walk", false, true, false, false, true },
        { "another thread walks beside a knob's walk", false, false, false, false, false },
        { "the exchange beside a knob's walk", false, true, true, false, true },
        { "the preparation beside a knob's walk", false, false, true, true, false },
        { "the preparation beside the renderer's walk", true, false, true, true, false },
        { "a new renderer's exchange beside the last renderer's walk", true, true, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceWalks walks;
        std::optional<WalkOnAnotherThread> walk;
        walk.emplace (walks, c.walkerRenders);
        bool changed = false;
        const bool finished = finishesBesideTheWalk (walk, [&]
        {
            if (c.workRenders)
                walks.renderOnThisThread();
            if (! c.workChangesTheList)
            {
                const VoiceWalks::Walk mine (walks);
                const VoiceWalks::Walk nested (walks);
                return;
            }
            changed = VoiceWalks::Change (walks, c.waitsForWalks).happens();
        });
        EXPECT_EQ (finished, c.finishesAtOnce);
        // A change that did not wait for the walk did not happen beside it.
        if (c.workChangesTheList)
            EXPECT_EQ (changed, c.waitsForWalks);
    }
}

TEST (VoiceWalks, OnceNoWalkRunsTheExchangeHappens)
{
    VoiceWalks walks;
    walks.renderOnThisThread();
    {
        const VoiceWalks::Walk walk (walks);
    }
    EXPECT_TRUE (VoiceWalks::Change (walks, false).happens());
}
