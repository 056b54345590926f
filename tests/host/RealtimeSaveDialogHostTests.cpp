// The save dialog opened while a chord plays: it starts no process, the
// audio thread goes on as before, and the dialog goes with the editor.
#include "RealtimeHostSupport.h"

#include <gtest/gtest.h>
#include <cstdio>

// (last: the window system's headers define names others use)
#include "EditorClicks.h"

using namespace realtimehost;

namespace
{
// Whether a window with this title is shown on the test display.
bool windowShown (const juce::String& title)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // A window can go between the listing and the reading of its name (the
    // dialog's own, as the editor closes); the display's default handler
    // would end the process for that.
    const auto previousHandler = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && ! shown; ++i)
        {
            // The framework sets the name as UTF-8, which XFetchName does not read.
            XTextProperty name {};
            XWindowAttributes attributes {};
            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                shown = title == juce::String::fromUTF8 ((const char*) name.value, (int) name.nitems)
                        && XGetWindowAttributes (display, children[i], &attributes) != 0
                        && attributes.map_state == IsViewable;
                XFree (name.value);
            }
        }
        if (children != nullptr)
            XFree (children);
    }
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return shown;
}

struct CostSummary
{
    int blocks = 0;
    double median = 0.0, worst = 0.0;
    long pageFaults = 0;
};

CostSummary summarise (const std::vector<BlockCost>& costs, size_t from, size_t to)
{
    to = std::min (to, costs.size());
    if (from >= to)
        return {};
    std::vector<double> times;
    CostSummary summary;
    for (auto i = from; i < to; ++i)
    {
        times.push_back (costs[i].milliseconds);
        summary.pageFaults += costs[i].pageFaults;
    }
    std::sort (times.begin(), times.end());
    summary.blocks = (int) times.size();
    summary.median = times[times.size() / 2];
    summary.worst = times.back();
    return summary;
}
} // namespace

// A musician saves the sound while a chord plays, at 128 samples a block:
// the save dialog opens, and the audio thread goes on as before. The dialog
// is a window of the plug-in's own, which starts no process: forking the host
// (to look for a desktop's dialog program, or to run it) makes its memory
// copy-on-write, and the audio thread takes the page faults. The blocks'
// costs around the opening are printed.
TEST_F (RealtimeHostOnDesktop, ASaveDialogOpenedWhileAChordPlaysStartsNoProcessAndGoesWithTheEditor)
{
    constexpr int samples = 128;
    const juce::String title ("Please enter the name of the preset to save");
    countForks();
    prepareAgain (*plugin, sampleRate, samples);
    play (*plugin, 8, {}, samples);

    // On a 1600 x 1000 display the editor opens at 1173 x 696; with no preset
    // shown, the main bar's "SAVE" opens the save dialog.
    auto host = std::make_unique<HostWindow> (*plugin);
    ASSERT_NE (host->view, nullptr);
    ASSERT_TRUE (dispatchUntil ([&] { return host->view->getWidth() == 1173 && host->view->getHeight() == 696; }));
    dispatchFor (300);

    BlocksInBackground blocks (*plugin, samples, true, 20000);
    dispatchUntil ([&] { return blocks.blocksPlayed() >= 1000; });
    const auto forksBefore = forks.load();
    const auto clicked = (size_t) blocks.blocksPlayed();
    clickAt (*host->view, 971.0f / 1173.0f, 398.0f / 696.0f);
    const bool opened = dispatchUntil ([&] { return windowShown (title); });
    const auto shown = (size_t) blocks.blocksPlayed();
    dispatchUntil ([&] { return (size_t) blocks.blocksPlayed() >= shown + 500; });
    const auto forksWhileOpening = forks.load() - forksBefore;
    const auto& played = blocks.stop();

    ASSERT_TRUE (opened) << "no save dialog showed";
    EXPECT_EQ (forksWhileOpening, 0) << "the dialog started a process";
    EXPECT_EQ (played.fault, "");
    EXPECT_EQ (played.allocations, 0);

    const auto& costs = blocks.blockCosts();
    const auto steady = summarise (costs, 100, clicked);
    const auto opening = summarise (costs, clicked, shown + 500);
    std::printf ("[ figures  ] save dialog at %d samples, CPU per block in ms (median / worst), audio thread's page faults:\n"
                 "             steady, %d blocks: %.3f / %.3f, %ld faults\n"
                 "             from the click to 500 blocks after the window showed, %d blocks: %.3f / %.3f, %ld faults; forks %d\n",
                 samples, steady.blocks, steady.median, steady.worst, steady.pageFaults, opening.blocks, opening.median,
                 opening.worst, opening.pageFaults, forksWhileOpening);

    // The open dialog goes with the editor the host closes.
    host.reset();
    EXPECT_TRUE (dispatchUntil ([&] { return ! windowShown (title); })) << "the dialog outlived the editor";
}
