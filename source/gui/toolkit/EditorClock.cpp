#include "gui/toolkit/EditorClock.h"

#include <vector>

EditorClock::~EditorClock()
{
    stopTimer();
}

EditorClock::Id EditorClock::add (Tick tickFunction)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto id = nextId++;
    ticks.emplace (id, std::move (tickFunction));

    if (! isTimerRunning())
        startTimer (intervalMs);

    return id;
}

void EditorClock::remove (Id id)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    ticks.erase (id);

    if (ticks.empty())
        stopTimer();
}

void EditorClock::tick()
{
    // A tick may add or remove registrations (a panel rebuilding its rows):
    // walk a snapshot of the ids and skip those removed meanwhile.
    std::vector<Id> ids;
    ids.reserve (ticks.size());
    for (const auto& entry : ticks)
        ids.push_back (entry.first);

    for (const auto id : ids)
        if (const auto found = ticks.find (id); found != ticks.end())
        {
            auto function = found->second;
            function();
        }
}
