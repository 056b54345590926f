#pragma once

// What a test or bench program that opens windows does first: points HOME at
// a fresh folder (nothing it saves touches a real user's presets or
// settings) and prepares the X display it runs on.

#include <juce_core/juce_core.h>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testdisplay
{
// HOME points at a fresh temporary folder for the object's lifetime; the
// folder goes with it.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome();
    ~ScopedTemporaryHome();

private:
    const juce::File home { juce::File::createTempFile ("quorvane-test-home") };

    JUCE_DECLARE_NON_COPYABLE (ScopedTemporaryHome)
};

// A test display has no window manager, so the atoms that every desktop
// session defines do not exist yet; the framework names some of them in the
// properties of every window it opens, and a property named by a missing atom
// is a fatal X error outside a host (a host catches X errors, a test program
// does not). Defining them keeps the program's windows like a user's. The
// connection stays open for the object's lifetime, so the server keeps them.
class ScopedPreparedDisplay
{
public:
    ScopedPreparedDisplay();
    ~ScopedPreparedDisplay();

private:
    void* display = nullptr;   // the Xlib connection

    JUCE_DECLARE_NON_COPYABLE (ScopedPreparedDisplay)
};

// Writes every thread's stack of this process to the output (and to a file of
// its own in QUORVANE_HANG_REPORT_DIR, where that is set), through gdb where
// the machine has it, after a line that says why.
void reportEveryThreadsStack (const std::string& why);

// A test still running when the object has lived four minutes (less than
// the five after which ctest stops it; QUORVANE_HANG_SECONDS sets another
// time) has hung somewhere no assertion sees: every thread's stack is written
// to the test's output then (and to a file of its own in
// QUORVANE_HANG_REPORT_DIR, where that is set), through gdb where the machine
// has it, so the log shows where it waits.
class HangReport
{
public:

    HangReport();
    ~HangReport();

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (HangReport)
};
} // namespace testdisplay
