// Built on its own (no precompiled header, no batch): it sees the framework's
// X declarations, whose macros would spoil other files.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoop.h"

namespace guitest
{
void catchUpWithTheDisplay(); // declared for the tests in GuiTestSupport.h, which X's macros would spoil

// The framework hands on the display's events only when its connection wakes
// the message loop. Its own waits for a reply (the pointer's position, which a
// timer asks for) read the events that came before the reply into the
// connection's queue, and there they lie until another event wakes the loop:
// the motion the display reports for a warp of the pointer could come after a
// test's press at the new place and drag the press away from where it was made
// (a double-click counted as two clicks).
void catchUpWithTheDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::ComponentPeer::getNumPeers() == 0)
        return;

    const auto queued = [display]
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return XEventsQueued (display, QueuedAlready);
    };
    {
        // Every event the display made for what was sent before is read on return.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }
    if (queued() == 0)
        return;

    // An event of no meaning, sent from a connection of our own (the framework's
    // would read it back at once into the same queue), wakes the loop to hand
    // on all it holds; a wait for a reply may take that one too, so again.
    static auto* waker = XOpenDisplay (nullptr);
    if (waker == nullptr)
        return;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) generousWaitMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        XEvent wake {};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = (::Window) juce::ComponentPeer::getPeer (0)->getNativeHandle();
        wake.xclient.format = 32;
        XSendEvent (waker, wake.xclient.window, False, NoEventMask, &wake);
        XFlush (waker);
        for (int i = 0; i < 20; ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            if (queued() == 0)
                return;
        }
    }
}
} // namespace guitest
