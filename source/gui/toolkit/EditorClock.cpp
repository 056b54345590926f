#include "gui/toolkit/EditorClock.h"

#include <algorithm>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Frames are taken as stopped once none came for this long.
constexpr double framesStoppedAfterMs = 3.0 * EditorClock::intervalMs;
} // namespace

EditorClock::EditorClock() = default;

EditorClock::~EditorClock()
{
    stopTimer();
    frames.reset();
}

EditorClock::Id EditorClock::add (Tick tickFunction)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto id = nextId++;
    (passesRunning > 0 ? added : ticks).push_back ({ id, std::move (tickFunction), true });
    ++registered;

    if (! isTimerRunning())
        pace (isRidingFrames() ? watchIntervalMs : intervalMs);

    return id;
}

void EditorClock::remove (Id id)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto byId = [] (const Registration& r, Id wanted) { return r.id < wanted; };

    if (const auto found = std::lower_bound (added.begin(), added.end(), id, byId); found != added.end() && found->id == id)
    {
        added.erase (found);
        --registered;
    }
    else if (const auto entry = std::lower_bound (ticks.begin(), ticks.end(), id, byId);
             entry != ticks.end() && entry->id == id && entry->live)
    {
        // A pass may be running this very tick function: it goes after the pass.
        if (passesRunning > 0)
        {
            entry->live = false;
            removedDuringPass = true;
        }
        else
        {
            ticks.erase (entry);
        }
        --registered;
    }

    if (registered == 0)
        stopTimer();
}

void EditorClock::tick()
{
    // A tick may add or remove registrations (a panel rebuilding its rows):
    // those added during the pass wait for the next, and those removed are
    // skipped.
    ++passesRunning;
    const auto count = ticks.size();
    for (size_t i = 0; i < count; ++i)
        if (ticks[i].live)
            ticks[i].function();

    if (--passesRunning > 0)
        return;

    if (removedDuringPass)
    {
        removedDuringPass = false;
        ticks.erase (std::remove_if (ticks.begin(), ticks.end(), [] (const Registration& r) { return ! r.live; }), ticks.end());
    }

    if (! added.empty())
    {
        for (auto& registration : added)
            ticks.push_back (std::move (registration));
        added.clear();
    }
}

void EditorClock::followFramesOf (juce::Component* editor)
{
    frames.reset();
    lastFrameMs = -1.0e9;
    if (editor != nullptr)
        frames = std::make_unique<juce::VBlankAttachment> (editor, [this] { frame(); });

    if (isTimerRunning())
        pace (intervalMs);
}

bool EditorClock::isRidingFrames() const noexcept
{
    return frames != nullptr && nowMs() - lastFrameMs < framesStoppedAfterMs;
}

void EditorClock::frame()
{
    const auto now = nowMs();
    const auto sinceLastFrame = now - lastFrameMs;
    lastFrameMs = now;

    if (registered == 0)
        return;

    // The frame after this one would come half a frame period past the tick's
    // time at most: tick now rather than a whole frame late. Windows at any
    // frame rate then tick close to the clock's own pace.
    const auto halfFrame = 0.5 * std::min (sinceLastFrame, (double) intervalMs);
    if (now - lastTickMs + halfFrame >= intervalMs)
    {
        lastTickMs = now;
        tick();
    }

    pace (watchIntervalMs);
}

void EditorClock::timerCallback()
{
    if (isRidingFrames())
    {
        pace (watchIntervalMs);
        return;
    }

    lastTickMs = nowMs();
    pace (intervalMs);
    tick();
}

void EditorClock::pace (int timerMs)
{
    if (getTimerInterval() != timerMs)
        startTimer (timerMs);
}
