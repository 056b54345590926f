#pragma once

// Runs the message loop in a test: posted calls, async updates and timers
// only happen while it runs (the test build allows the framework's modal
// loops for this; the plug-in never runs one).

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// A test holds a mouse button in ModifierKeys::currentModifiers alone: the
// test display's own pointer never has one down. Each new window makes the
// framework ask the display for the buttons when it wants them right now (a
// drag looking for other programs under the pointer, an open menu's timer),
// and then take the display's word at the pointer's next motion: a press the
// test still holds is released halfway through its drag. Whenever the loop
// runs, the framework is told to read the test's buttons instead.
struct TestHeldButtons : juce::ComponentPeer
{
    static void readTheTestsButtons()
    {
        getNativeRealtimeModifiers = [] { return juce::ModifierKeys::currentModifiers; };
    }
};

// Runs posted calls for a moment.
inline void runMessages (int milliseconds = 20)
{
    TestHeldButtons::readTheTestsButtons();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// How long a test waits for what it expects to happen: room for a loaded
// machine running the sanitizers, since a wait ends as soon as it happens.
constexpr int generousWaitMs = 30000;

// Runs the loop until done() holds or timeoutMs passed; returns done().
inline bool runMessagesUntil (const std::function<bool()>& done, int timeoutMs = generousWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        runMessages (5);
    }

    return true;
}
