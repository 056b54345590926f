// Built on its own (no precompiled header, no batch): it sees the framework's
// X declarations, whose macros would spoil other files.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
extern ::Window juce_messageWindowHandle;
}

namespace guitest
{
void catchUpWithTheDisplay(); // declared for the tests in GuiTestSupport.h, which X's macros would spoil

// The framework's handler of one display event is private; a template
// instantiated explicitly may name it (access is not checked there).
void handleDisplayEvent (XEvent&);
template <void (*handler) (XEvent&)>
struct DisplayEventHandler
{
    friend void handleDisplayEvent (XEvent& event) { handler (event); }
};
template struct DisplayEventHandler<&juce::XWindowSystem::windowMessageReceive>;

// The framework hands on the display's events only when its connection wakes
// the message loop. Its own waits for a reply (the pointer's position, which a
// timer asks for) read the events that came before the reply into the
// connection's queue, and there they lie until another event wakes the loop:
// the motion the display reports for a warp of the pointer could come after a
// test's press at the new place and drag the press away from where it was made
// (a double-click counted as two clicks). So the test hands them on itself, as
// the framework's loop would.
void catchUpWithTheDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    {
        // Every event the display made for what was sent before is read on return.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }

    for (;;)
    {
        XEvent event;
        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            if (XEventsQueued (display, QueuedAlready) == 0)
                return;
            XNextEvent (display, &event);
            // Another program asking for the clipboard: the framework's loop answers it.
            if (event.type == SelectionRequest && event.xany.window == juce::juce_messageWindowHandle)
            {
                XPutBackEvent (display, &event);
                return;
            }
        }
        if (event.xany.window != juce::juce_messageWindowHandle)
            handleDisplayEvent (event);
    }
}
} // namespace guitest
