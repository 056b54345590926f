#pragma once

#include "gui/toolkit/FramePace.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The one clock of an editor: it calls every tick function registered with
// it, in the order they were added. Whatever moves on the screen (knob rings,
// live curves, phases, read-outs) polls the atomics the engine stores from
// here; nothing in the interface runs a timer of its own, and a tick that
// finds nothing changed should repaint nothing. The clock runs only while
// something is registered.
//
// An editor on screen lets the clock ride on its window's frames (the window
// wakes the message thread for them anyway), so the clock costs no wake-ups
// of its own; its timer then only watches, slowly, that frames still come,
// and takes the pace over while they do not (a hidden window, no window yet).
class EditorClock : private juce::Timer
{
public:
    // About 30 ticks a second: as often as a knob's ring or a live curve
    // needs, and each tick wakes the message thread of every open editor.
    static constexpr int intervalMs = 33;

    // While frames drive the clock, how often its timer looks whether they
    // still come.
    static constexpr int watchIntervalMs = FramePace::watchIntervalMs;

    using Tick = std::function<void()>;
    using Id = std::uint64_t;

    // A count that moves (any thread, lock-free) whenever something a group
    // of ticks shows may have changed. A tick registered with one runs only in
    // passes where its count moved since the clock's previous pass, and in the
    // first pass after it was added: hundreds of controls polling values that
    // sit still then cost one read a pass.
    using ChangeCount = std::uint32_t (*)() noexcept;

    EditorClock();
    ~EditorClock() override;

    // Message thread. A registration calls its tick until removed; removing
    // one from inside any tick is safe.
    Id add (Tick tick, ChangeCount runsWhenMoved = nullptr);
    void remove (Id id);

    // Runs every registered tick once, as the timer does (tests pump it).
    void tick();

    int size() const noexcept { return registered; }

    // Ticks at the frames of the window the component sits in, whenever it
    // sits in one; nullptr lets go of it (the editor does, before its own
    // teardown: the clock outlives it).
    void followFramesOf (juce::Component* editor);

    // Whether frames paced the clock lately (its own timer only watches).
    bool isRidingFrames() const noexcept;

private:
    void timerCallback() override;
    void frame();
    void pace (int timerMs);

    struct Registration
    {
        Id id;
        Tick function;
        bool live;
        ChangeCount gate;
    };

    // Each gate's count as the previous pass found it; a gate marked open
    // runs its ticks in the next pass whatever its count says.
    struct Gate
    {
        ChangeCount count;
        std::uint32_t seen;
        bool open;
    };
    bool gateRunsThisPass (ChangeCount gate) const noexcept;
    void openGate (ChangeCount gate);
    std::vector<Gate> gates;
    // Gates that run in the pass under way.
    std::vector<ChangeCount> runningGates;

    // In the order added (so by id). While a pass runs over them, new ones
    // wait in added and removed ones are only marked, so the pass never sees
    // the list move under it.
    std::vector<Registration> ticks, added;
    int passesRunning = 0;
    bool removedDuringPass = false;
    int registered = 0;
    Id nextId = 1;

    std::unique_ptr<juce::VBlankAttachment> frames;
    FramePace framePace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorClock)
};
