#include "synth/VoiceWalks.h"

#include <thread>

// Each side announces itself before it looks at the other (sequentially
// consistent): a walk counts itself before it reads whether a change runs;
// a change is counted before it reads the count of walks. So at least one of
// the two sees the other, and the walk then steps back until the change is
// over, or the change waits (or does not happen).

namespace
{
// What the calling thread is in: a walk inside a walk of the same voices (a
// setting pushed from within one), or inside a change of them (made by the
// thread that changes the list), goes on at once and is not counted again;
// a change inside a walk does not wait for that walk itself.
struct ThisThread
{
    const VoiceWalks* walking = nullptr;
    int walkDepth = 0;
    bool walkCounted = false;
    const VoiceWalks* changing = nullptr;
};
thread_local ThisThread thisThread;
} // namespace

VoiceWalks::Walk::Walk (VoiceWalks& walksToJoin) noexcept
    : walks (walksToJoin)
{
    auto& here = thisThread;
    tracked = here.walking == nullptr || here.walking == &walks;
    counted = here.walking != &walks && here.changing != &walks;

    while (counted)
    {
        walks.walksRunning.fetch_add (1);
        if (walks.changes.load() == 0)
            break;
        walks.walksRunning.fetch_sub (1);
        while (walks.changes.load() != 0)
            std::this_thread::yield();
    }

    if (tracked && here.walkDepth++ == 0)
    {
        here.walking = &walks;
        here.walkCounted = counted;
    }
}

VoiceWalks::Walk::~Walk()
{
    auto& here = thisThread;
    if (tracked && --here.walkDepth == 0)
        here.walking = nullptr;
    if (counted)
        walks.walksRunning.fetch_sub (1);
}

VoiceWalks::Change::Change (VoiceWalks& walksToChange, bool waitForWalks)
    : walks (walksToChange)
{
    if (waitForWalks)
        walks.changing.lock();
    else if (! walks.changing.try_lock())
        return;

    auto& here = thisThread;
    const int own = here.walking == &walks && here.walkCounted ? 1 : 0;
    walks.changes.fetch_add (1);
    if (walks.walksRunning.load() != own)
    {
        if (! waitForWalks)
        {
            walks.changes.fetch_sub (1);
            walks.changing.unlock();
            return;
        }
        while (walks.walksRunning.load() != own)
            std::this_thread::yield();
    }

    held = true;
    outer = here.changing != &walks;
    if (outer)
        here.changing = &walks;
}

VoiceWalks::Change::~Change()
{
    if (! held)
        return;
    if (outer)
        thisThread.changing = nullptr;
    walks.changes.fetch_sub (1);
    walks.changing.unlock();
}
