// The unit tests run with the framework's message manager up (the
// parameter states start timers) and with HOME pointing at a fresh folder, so
// nothing a test saves can touch a real user's presets or settings. GUI tests
// run on the display scripts/test.sh gives them (Xvfb).
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>

#if JUCE_LINUX
 #include <X11/Xlib.h>

namespace
{
// A test display has no window manager, so the atoms that every desktop
// session defines do not exist yet; the framework names some of them in the
// properties of every window it opens, and a property named by a missing atom
// is a fatal X error outside a host (a host catches X errors, a test program
// does not). Defining them keeps the tests' windows like a user's. The
// connection stays open so the server keeps them while the tests run.
::Display* prepareTestDisplay()
{
    auto* display = XOpenDisplay (nullptr);

    if (display != nullptr)
    {
        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    return display;
}
}
#endif

int main (int argc, char** argv)
{
    auto home = juce::File::createTempFile ("quorvane-test-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

   #if JUCE_LINUX
    auto* display = prepareTestDisplay();
   #endif

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();

   #if JUCE_LINUX
    if (display != nullptr)
        XCloseDisplay (display);
   #endif

    return result;
}
