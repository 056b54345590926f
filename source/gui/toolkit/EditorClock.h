#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdint>
#include <functional>
#include <map>

// The one clock of an editor: a message-thread timer that calls every tick
// function registered with it, in the order they were added. Whatever moves on
// the screen (knob rings, live curves, phases, read-outs) polls the atomics
// the engine stores from here; nothing in the interface runs a timer of its
// own, and a tick that finds nothing changed should repaint nothing. The timer
// runs only while something is registered.
class EditorClock : private juce::Timer
{
public:
    // About 30 ticks a second: as often as a knob's ring or a live curve
    // needs, and each tick wakes the message thread of every open editor.
    static constexpr int intervalMs = 33;

    using Tick = std::function<void()>;
    using Id = std::uint64_t;

    EditorClock() = default;
    ~EditorClock() override;

    // Message thread. A registration calls its tick until removed; removing
    // one from inside any tick is safe.
    Id add (Tick tick);
    void remove (Id id);

    // Runs every registered tick once, as the timer does (tests pump it).
    void tick();

    int size() const noexcept { return (int) ticks.size(); }

private:
    void timerCallback() override { tick(); }

    std::map<Id, Tick> ticks;
    Id nextId = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorClock)
};
