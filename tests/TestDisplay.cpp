/*
 * Sets up the process a windowed test runs in and watches it for hangs, through objects that act
 * when constructed and clean up when destroyed. The hang watch is a thread asleep on a condition
 * variable until its owner is destroyed or its time runs out. In the second case a shell starts
 * gdb, which attaches back to this same process.
 */
#include "TestDisplay.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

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

    // False lets the server create an atom it lacks instead of returning None.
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
void reportEveryThreadsStack (const std::string& why)
{
    std::printf ("\n%s: the stacks of every thread follow.\n", why.c_str());
    // gdb writes to the same output from another process, so our buffered line must leave first to
    // stay above its stacks.
    std::fflush (stdout);
    auto command = "gdb -p " + std::to_string (getpid())
                   + " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt 40' 2>&1";
    // A test run that tries a hung test again shows the report of the
    // first try from here, whatever the second gives.
    if (const auto* folder = std::getenv ("QUORVANE_HANG_REPORT_DIR"))
        command += " | tee -a '" + std::string (folder) + "/" + std::to_string (getpid()) + ".txt'";
    if (std::system (command.c_str()) != 0)
        std::printf ("(gdb could not report the stacks)\n");
    std::fflush (stdout);
}

HangReport::HangReport()
{
   #if JUCE_LINUX
    // gdb runs as our child and attaches to its parent, which a restricted
    // ptrace scope only allows when the parent says so.
    prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
   #endif

    const auto* setting = std::getenv ("QUORVANE_HANG_SECONDS");
    const int seconds = setting != nullptr ? std::atoi (setting) : 240;

    watcher = std::thread ([this, seconds]
    {
        std::unique_lock lock (mutex);
        // The predicate ignores spurious wakeups and catches a done set before the wait began;
        // false means the time ran out.
        if (finished.wait_for (lock, std::chrono::seconds (seconds), [this] { return done; }))
            return;

        reportEveryThreadsStack ("Still running after " + std::to_string (seconds) + " s");
    });
}

HangReport::~HangReport()
{
    {
        // Setting done under the mutex keeps the notification from falling between the watcher's
        // check and its sleep.
        const std::scoped_lock lock (mutex);
        done = true;
    }
    finished.notify_all();
    watcher.join();
}
} // namespace testdisplay
