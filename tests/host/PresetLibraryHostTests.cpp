// A preset folder built to break the plug-in, and the plug-in loaded from its
// bundle in a process of its own: the host opens the editor (which reads the
// library) and restores a state nested far past what a recursive parser's
// stack holds. A crash or a hang there would take the host down, so the test
// program runs that part as a child and only looks at how it ended.
#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <sys/stat.h>

using namespace hosttest;

namespace
{
const char* const markerVariable = "QUORVANE_PRESET_LIBRARY_CHILD_MARKER";

juce::String deeplyNested (const juce::String& root, int levels)
{
    return "<" + root + ">" + juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels)
         + "</" + root + ">";
}

// The plug-in's state block: "VC2!", the text's length, the text and a zero.
juce::MemoryBlock stateBlockOf (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

void writeHostileLibrary()
{
    const auto root = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("TavrinAudio/Quorvane/Presets");
    const auto main = root.getChildFile ("Main"), variations = root.getChildFile ("Voice Variations");
    ASSERT_TRUE (main.createDirectory());
    ASSERT_TRUE (variations.createDirectory());

    ASSERT_TRUE (main.getChildFile ("deep.qv").replaceWithText (deeplyNested ("Preset", 40000)));
    ASSERT_TRUE (variations.getChildFile ("deep.qvv").replaceWithText (deeplyNested ("Preset", 40000)));
    ASSERT_EQ (mkfifo (main.getChildFile ("fifo.qv").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (mkfifo (variations.getChildFile ("fifo.qvv").getFullPathName().toRawUTF8(), 0600), 0);

    // Notes of millions of characters in a file under the size cap.
    const auto notes = juce::String::repeatedString ("n", 3 * 1024 * 1024);
    ASSERT_TRUE (main.getChildFile ("wordy.qv").replaceWithText ("<Preset><Parameters/><ModMatrix/><VoiceVarParams/>"
                                                                 "<PatchInfo notesID=\"" + notes + "\"/></Preset>"));
}
} // namespace

// The child's part: run only when the test below asks for it.
TEST (PresetLibraryHost, DISABLED_ChildOpensTheEditorOnAHostileLibraryAndRestoresADeepState)
{
    writeHostileLibrary();
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    {
        HostWindow host (*plugin);
        ASSERT_NE (host.view, nullptr);
        dispatchFor (300);

        const auto deepState = withComponent (stateOf (*plugin), stateBlockOf (deeplyNested ("Master", 40000)));
        plugin->setStateInformation (deepState.getData(), (int) deepState.getSize());
        dispatchFor (100);
    }
    play (*plugin, 4);

    if (const auto* marker = std::getenv (markerVariable))
        ASSERT_TRUE (juce::File (marker).replaceWithText ("survived"));
}

TEST (PresetLibraryHost, AHostileLibraryNeitherCrashesNorHangsTheHost)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "run under xvfb-run";
    const juce::TemporaryFile marker;
    setenv (markerVariable, marker.getFile().getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                  "--gtest_filter=PresetLibraryHost.DISABLED_Child*",
                                                  "--gtest_also_run_disabled_tests" },
                              0));
    const bool finished = child.waitForProcessToFinish (120000);
    if (! finished)
        child.kill();
    unsetenv (markerVariable);

    ASSERT_TRUE (finished) << "the host hung";
    EXPECT_EQ (child.getExitCode(), 0u) << "the host crashed or a check failed";
    EXPECT_EQ (marker.getFile().loadFileAsString(), "survived");
}
