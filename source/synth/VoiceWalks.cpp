#include "synth/VoiceWalks.h"

// Each side announces itself before it looks at the other (sequentially
// consistent): a walk counts itself before it reads who renders and whether
// a change runs; a change is counted, and the renderer marked, before it
// reads the count of walks. So at least one of the two sees the other, and
// the walk then takes the lock or the change waits (or gives up).

namespace
{
// The walk without the lock the calling thread is in, if any: one inside it
// must not wait for a change, which waits for it.
struct UnlockedWalkOfThisThread
{
    const VoiceWalks* walks = nullptr;
    int depth = 0;
};
thread_local UnlockedWalkOfThisThread unlockedWalkHere;
} // namespace

VoiceWalks::Walk::Walk (VoiceWalks& walksToJoin) noexcept
    : walks (walksToJoin)
{
    auto& here = unlockedWalkHere;
    if (here.walks == &walks && here.depth > 0)
    {
        ++here.depth;
        nested = true;
        return;
    }

    walks.unlockedWalks.fetch_add (1);
    if (walks.renderer.load() == std::this_thread::get_id() && walks.changes.load() == 0)
    {
        here = { &walks, 1 };
        return;
    }

    walks.unlockedWalks.fetch_sub (1);
    walks.walkLock.lock();
    locked = true;
}

VoiceWalks::Walk::~Walk()
{
    if (locked)
    {
        walks.walkLock.unlock();
        return;
    }
    if (--unlockedWalkHere.depth == 0)
        unlockedWalkHere.walks = nullptr;
    if (! nested)
        walks.unlockedWalks.fetch_sub (1);
}

VoiceWalks::Change::Change (VoiceWalks& walksToChange, bool waitForWalks)
    : walks (walksToChange)
{
    if (waitForWalks)
        walks.walkLock.lock();
    else if (! walks.walkLock.try_lock())
        return;

    walks.changes.fetch_add (1);
    if (walks.unlockedWalks.load() != 0)
    {
        if (! waitForWalks)
        {
            walks.changes.fetch_sub (1);
            walks.walkLock.unlock();
            return;
        }
        while (walks.unlockedWalks.load() != 0)
            std::this_thread::yield();
    }
    held = true;
}

VoiceWalks::Change::~Change()
{
    if (! held)
        return;
    walks.changes.fetch_sub (1);
    walks.walkLock.unlock();
}
