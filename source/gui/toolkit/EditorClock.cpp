/*
 * Calls registered functions in passes, paced by a window's frames or by a timer. Both frame and
 * timerCallback lead to tick, and the framePace they share tells whether the timer should run a
 * pass or only watch. A pass first settles which gates run, then calls the live ticks, and applies
 * removals and additions once the outermost pass ends.
 */
#include "gui/toolkit/EditorClock.h"

#include <algorithm>

EditorClock::EditorClock() = default;

EditorClock::~EditorClock()
{
    stopTimer();
    frames.reset();
}

EditorClock::Id EditorClock::add (Tick tickFunction, ChangeCount runsWhenMoved)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    // Ids only grow, so appending keeps both lists sorted for the binary search in remove.
    const auto id = nextId++;
    (passesRunning > 0 ? added : ticks).push_back ({ id, std::move (tickFunction), true, runsWhenMoved });
    ++registered;
    // A gate opened during a pass stays open until the next outermost pass, the first that can run
    // the waiting tick. Ticks sharing the gate run then as well.
    openGate (runsWhenMoved);

    if (! isTimerRunning())
        pace (isRidingFrames() ? watchIntervalMs : intervalMs);

    return id;
}

void EditorClock::remove (Id id)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());
    const auto byId = [] (const Registration& r, Id wanted) { return r.id < wanted; };

    // lower_bound finds the first id not below the wanted one, so the equality check makes an
    // unknown id a no-op. The live check below keeps a second removal within one pass from
    // lowering registered twice.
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
    // Each gate's count is read once, before any of its ticks: a write that
    // lands during the pass moves it again and runs them next pass.
    if (passesRunning == 0)
    {
        // A pass started from inside a tick skips this and runs on the gates the outer pass chose.
        runningGates.clear();
        for (auto& gate : gates)
        {
            const auto now = gate.count();
            if (gate.open || now != gate.seen)
                runningGates.push_back (gate.count);
            gate.seen = now;
            gate.open = false;
        }
    }

    ++passesRunning;
    const auto count = ticks.size();
    for (size_t i = 0; i < count; ++i)
        if (ticks[i].live && (ticks[i].gate == nullptr || gateRunsThisPass (ticks[i].gate)))
            ticks[i].function();

    // An outer pass still indexes ticks, so the list may change only when the last one ends.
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

bool EditorClock::gateRunsThisPass (ChangeCount gate) const noexcept
{
    return std::find (runningGates.begin(), runningGates.end(), gate) != runningGates.end();
}

void EditorClock::openGate (ChangeCount gate)
{
    if (gate == nullptr)
        return;

    const auto known = std::find_if (gates.begin(), gates.end(), [gate] (const Gate& g) { return g.count == gate; });
    if (known != gates.end())
        known->open = true;
    else
        gates.push_back ({ gate, gate(), true });
}

void EditorClock::followFramesOf (juce::Component* editor)
{
    frames.reset();
    framePace.reset();
    if (editor != nullptr)
        frames = std::make_unique<juce::VBlankAttachment> (editor, [this] { frame(); });

    if (isTimerRunning())
        pace (intervalMs);
}

bool EditorClock::isRidingFrames() const noexcept
{
    return frames != nullptr && framePace.isRiding (FramePace::nowMs());
}

void EditorClock::frame()
{
    // Asked even with nothing registered, because add picks the timer's interval by the same
    // framePace.
    const auto due = framePace.isDue (FramePace::nowMs(), intervalMs);
    if (registered == 0)
        return;

    // Set before the tick: a tick that removes the last registration stops the timer, and pacing
    // afterwards would start it again.
    pace (watchIntervalMs);
    if (due)
        tick();
}

void EditorClock::timerCallback()
{
    if (isRidingFrames())
    {
        pace (watchIntervalMs);
        return;
    }

    framePace.actedAt (FramePace::nowMs(), intervalMs);
    pace (intervalMs);
    tick();
}

void EditorClock::pace (int timerMs)
{
    // Starting a running timer resets its countdown, so it is left alone unless the interval
    // changes.
    if (getTimerInterval() != timerMs)
        startTimer (timerMs);
}
