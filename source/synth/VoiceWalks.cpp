#include "synth/VoiceWalks.h"

#include <juce_core/juce_core.h>
#include <cstdlib>

// Each side announces itself before it looks at the other (sequentially
// consistent): a walk counts itself before it reads whether a change runs;
// a change is counted before it reads the count of walks. So at least one of
// the two sees the other, and the walk then steps back until the change is
// over, or the change waits (or does not happen).

bool VoiceWalks::isWalking (std::thread::id thread) const noexcept
{
    for (const auto& walker : walkers)
        if (walker.load() == thread)
            return true;
    return false;
}

int VoiceWalks::takePlace (std::thread::id thread) noexcept
{
    // More threads walking at once than there are places is not met in
    // practice; a walk then waits for the first place another walk gives up.
    for (;;)
    {
        for (int i = 0; i < maxWalkingThreads; ++i)
        {
            std::thread::id free {};
            if (walkers[(size_t) i].load() == free && walkers[(size_t) i].compare_exchange_strong (free, thread))
                return i;
        }
        std::this_thread::yield();
    }
}

VoiceWalks::Walk::Walk (VoiceWalks& walksToJoin) noexcept
    : walks (walksToJoin)
{
    // Inside this thread's own change, or its own walk: the list cannot
    // change under it meanwhile.
    const auto self = std::this_thread::get_id();
    if (walks.changer.load() == self || walks.isWalking (self))
        return;

    place = walks.takePlace (self);
    for (;;)
    {
        walks.walksRunning.fetch_add (1);
        if (walks.changes.load() == 0)
            break;
        walks.walksRunning.fetch_sub (1);
        while (walks.changes.load() != 0)
            std::this_thread::yield();
    }
}

VoiceWalks::Walk::~Walk()
{
    if (place < 0)
        return;
    walks.walksRunning.fetch_sub (1);
    walks.walkers[(size_t) place].store (std::thread::id {});
}

VoiceWalks::Change::Change (VoiceWalks& walksToChange, bool waitForWalks)
    : walks (walksToChange)
{
    const auto self = std::this_thread::get_id();
    if (walks.isWalking (self))
    {
        if (waitForWalks)
        {
            jassertfalse;
            std::abort();
        }
        return;
    }

    if (waitForWalks)
        walks.changing.lock();
    else if (! walks.changing.try_lock())
        return;

    walks.changes.fetch_add (1);
    if (walks.walksRunning.load() != 0)
    {
        if (! waitForWalks)
        {
            walks.changes.fetch_sub (1);
            walks.changing.unlock();
            return;
        }
        while (walks.walksRunning.load() != 0)
            std::this_thread::yield();
    }

    held = true;
    outer = walks.changer.load() != self;
    if (outer)
        walks.changer.store (self);
}

VoiceWalks::Change::~Change()
{
    if (! held)
        return;
    if (outer)
        walks.changer.store (std::thread::id {});
    walks.changes.fetch_sub (1);
    walks.changing.unlock();
}
