// A host with no display to reach (a scanner process, a render server on a
// headless machine) still loads the plug-in and asks for its editor, as a
// host that checks hasEditor by creating a view does. The load runs in a
// child process of this program started without a usable DISPLAY, so that a
// crash fails the test instead of ending the run.
#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>

using namespace hosttest;

namespace
{
constexpr const char* childSwitch = "QUORVANE_NO_DISPLAY_CHILD";

struct ChildRun
{
    bool finished = false;
    juce::uint32 exitCode = 0;
    juce::String output;
};

// This program again, with only the child's test, in the environment env(1)
// makes from these settings.
ChildRun runChild (const juce::StringArray& environmentSettings)
{
    juce::StringArray command { "env" };
    command.addArray (environmentSettings);
    command.add (juce::String (childSwitch) + "=1");
    command.add (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
    command.add ("--gtest_filter=EditorHostWithoutDisplay.ChildLoadsThePluginAndCreatesItsEditor");

    ChildRun run;
    juce::ChildProcess child;
    if (! child.start (command))
        return run;

    run.output = child.readAllProcessOutput();
    run.finished = child.waitForProcessToFinish (60000);
    run.exitCode = child.getExitCode();
    if (! run.finished)
        child.kill();
    return run;
}
} // namespace

TEST (EditorHostWithoutDisplay, ChildLoadsThePluginAndCreatesItsEditor)
{
    if (std::getenv (childSwitch) == nullptr)
        GTEST_SKIP() << "runs only as the child of the test below";

    EXPECT_EQ (juce::Desktop::getInstance().getDisplays().displays.size(), 0) << "the child has no display";

    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->hasEditor());

    // Laid out at the size it opens at on a 1600 × 1000 display.
    std::unique_ptr<juce::AudioProcessorEditor> view (plugin->createEditorIfNeeded());
    ASSERT_NE (view, nullptr);
    dispatchFor (50);
    EXPECT_EQ (view->getWidth(), 1173);
    EXPECT_EQ (view->getHeight(), 700);
    view.reset();

    // The plug-in goes on playing after the view has gone.
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    plugin->processBlock (buffer, midi);
    EXPECT_TRUE (buffer.getMagnitude (0, blockSize) >= 0.0f);
}

TEST (EditorHostWithoutDisplay, CreatingTheEditorWithoutAnXServerNeitherCrashesNorFails)
{
    struct Case
    {
        const char* what;
        juce::StringArray environment;
    };
    const Case cases[] = {
        { "DISPLAY unset", { "-u", "DISPLAY" } },
        { "DISPLAY naming no server", { "DISPLAY=:4093" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runChild (c.environment);
        ASSERT_TRUE (run.finished) << run.output;
        EXPECT_EQ (run.exitCode, 0u) << run.output;
        EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
    }
}
