#include "gui/toolkit/EditorClock.h"

#include <vector>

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
    ticks.emplace (id, std::move (tickFunction));

    if (! isTimerRunning())
        pace (isRidingFrames() ? watchIntervalMs : intervalMs);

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

    if (ticks.empty())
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
