#include "TestDisplay.h"

#include <cstdlib>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace testdisplay
{
ScopedTemporaryHome::ScopedTemporaryHome()
{
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

ScopedTemporaryHome::~ScopedTemporaryHome()
{
    home.deleteRecursively();
}

ScopedPreparedDisplay::ScopedPreparedDisplay()
{
   #if JUCE_LINUX
    auto* connection = XOpenDisplay (nullptr);
    display = connection;
    if (connection == nullptr)
        return;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (connection, name, False);

    XSync (connection, False);
   #endif
}

ScopedPreparedDisplay::~ScopedPreparedDisplay()
{
   #if JUCE_LINUX
    if (display != nullptr)
        XCloseDisplay (static_cast<::Display*> (display));
   #endif
}
} // namespace testdisplay
