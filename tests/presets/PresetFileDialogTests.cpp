// The preset views' dialogs: the name a chosen file stands for, and a real
// dialog that opens without waiting and goes with its owner.

#include "PresetViewTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class PresetFileDialogTest : public presetviewtest::PresetViewFixture
{
};

// Finds the framework's own file dialog among the desktop's top-level windows, or gives null when
// none is open. The desktop keeps ownership of nothing the caller may delete: the pointer is only
// for looking at.
juce::FileChooserDialogBox* openDialogWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}
} // namespace

TEST_F (PresetFileDialogTest, AChosenFileStandsForItsNameWithoutOnlyTheManagersOwnExtension)
{
    // Only one extension is taken off, and only when it matches the manager's own in letter case
    // too. "Pad.v2.qv" therefore keeps its ".v2", and "Pad.qvv" is a bare "Pad" for the variation
    // manager but a full name for the main one.
    struct Case { const char* fileName; PresetManager* manager; const char* name; };
    const Case cases[] {
        { "Pad.qv", &mainManager(), "Pad" },
        { "Pad", &mainManager(), "Pad" },
        { "Pad.v2", &mainManager(), "Pad.v2" },
        { "Pad.v2.qv", &mainManager(), "Pad.v2" },
        { "Pad.qvv", &mainManager(), "Pad.qvv" },
        { "Pad.qvv", &varManager(), "Pad" },
        { "Pad.QV", &mainManager(), "Pad.QV" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFileDialog::presetNameFor (PresetFolder::defaultRoot().getChildFile (c.fileName), *c.manager), c.name)
            << c.fileName;

    // An empty file is what a cancelled dialog hands over, and it must not turn into a name.
    EXPECT_TRUE (PresetFileDialog::presetNameFor ({}, mainManager()).isEmpty()) << "cancelled";
    EXPECT_EQ (PresetFileDialog::presetFileFor ("Pad", mainManager()), mainFolder().getChildFile ("Pad.qv"));
    // A name that can't be a preset's gives an empty file, so no path outside the folder is ever
    // formed from it.
    for (const auto* refused : { "", "a/b", "~Pad", "..", "." })
        EXPECT_EQ (PresetFileDialog::presetFileFor (refused, mainManager()), juce::File()) << refused;
}

TEST_F (PresetFileDialogTest, ARealDialogOpensWithoutWaitingAndClosesWithItsOwnerWithoutAResult)
{
    GUITEST_REQUIRE_DISPLAY();
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    // Declared outside the block because the callbacks hold a reference to it, and a late one
    // could still run after the dialog is gone.
    int results = 0;
    {
        PresetFileDialog dialog;
        dialog.launch (PresetFileDialog::saveRequest (mainManager()), [&] (const juce::File&) { ++results; });
        EXPECT_EQ (results, 0) << "the call returns before any choice";

        // Without the desktop's dialog program, the framework's own dialog.
        if (! juce::FileChooser::isPlatformDialogAvailable())
        {
            // The window appears only once messages run, so the test pumps them until it is there.
            ASSERT_TRUE (runMessagesUntil ([] { return openDialogWindow() != nullptr; }));
            EXPECT_EQ (openDialogWindow()->getName(), "Please enter the name of the preset to save");
        }

        // A second dialog replaces the first.
        dialog.launch (PresetFileDialog::openRequest (mainManager()), [&] (const juce::File&) { ++results; });
        // Gives the second dialog time to open and the first one time to report, should its
        // replacement count as a result.
        runMessages (50);
    }
    // Messages run once more after the owner is destroyed. Without this, a callback still waiting
    // in the queue would go unseen and the zero below would prove little.
    runMessages (50);

    EXPECT_EQ (results, 0);
    EXPECT_EQ (openDialogWindow(), nullptr);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory) << "the host's working directory is its own again";
}
