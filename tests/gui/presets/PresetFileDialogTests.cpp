// The preset views' dialogs: the name a chosen file stands for, and a dialog
// that opens without waiting, hands its file over with the host's working
// directory back, and goes with the next one or its owner without a result.

#include "PresetViewTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class PresetFileDialogTest : public presetviewtest::PresetViewFixture
{
};

using presetviewtest::DialogStandIn;
} // namespace

TEST_F (PresetFileDialogTest, AChosenFileStandsForItsNameWithoutOnlyTheManagersOwnExtension)
{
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

    EXPECT_TRUE (PresetFileDialog::presetNameFor ({}, mainManager()).isEmpty()) << "cancelled";
    EXPECT_EQ (PresetFileDialog::presetFileFor ("Pad", mainManager()), mainFolder().getChildFile ("Pad.qv"));
    for (const auto& refused : { juce::String(), juce::String ("a/b"), juce::String (".."), juce::String ("."),
                                 juce::String::repeatedString ("n", 300) })
        EXPECT_EQ (PresetFileDialog::presetFileFor (refused, mainManager()), juce::File()) << refused;

    // Taken as it is, not as a home folder.
    EXPECT_EQ (PresetFileDialog::presetFileFor ("~Pad", mainManager()).getFullPathName(),
               mainFolder().getFullPathName() + "/~Pad.qv");
}

TEST_F (PresetFileDialogTest, ADialogOpensWithoutWaitingAndGoesWithTheNextOneOrItsOwnerWithoutAResult)
{
    // The desktop's dialog program starts in the dialog's folder by making it
    // the process's working directory; the stand-in does the same.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    const auto openIn = [] (const DialogStandIn& standIn)
    {
        ASSERT_TRUE (standIn.isOpen());
        ASSERT_TRUE (standIn.requests.back().startingPoint.setAsCurrentWorkingDirectory());
    };

    int results = 0;
    std::shared_ptr<DialogStandIn::State> seen;
    {
        PresetFileDialog dialog;
        DialogStandIn standIn (dialog);
        seen = standIn.state;

        dialog.launch (PresetFileDialog::saveRequest (mainManager()), [&] (const juce::File&) { ++results; });
        EXPECT_EQ (results, 0) << "the call returns before any choice";
        EXPECT_EQ (standIn.requests.back().title, "Please enter the name of the preset to save");
        openIn (standIn);

        dialog.launch (PresetFileDialog::openRequest (mainManager()), [&] (const juce::File&) { ++results; });
        EXPECT_EQ (seen->closed, 1) << "a second dialog replaces the first";
        EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory);
        openIn (standIn);
    }
    EXPECT_EQ (seen->opened, 2);
    EXPECT_EQ (seen->closed, 2) << "the open one goes with its owner";
    EXPECT_EQ (results, 0) << "and neither answers";
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectory) << "the host's working directory is its own again";

    // An answered dialog hands its file over once the host's directory is back.
    PresetFileDialog dialog;
    DialogStandIn standIn (dialog);
    juce::File chosen, directoryDuringResult;
    dialog.launch (PresetFileDialog::openRequest (mainManager()), [&] (const juce::File& file)
    {
        chosen = file;
        directoryDuringResult = juce::File::getCurrentWorkingDirectory();
    });
    openIn (standIn);
    standIn.answer (mainFolder().getChildFile ("Pad.qv"));
    EXPECT_EQ (chosen, mainFolder().getChildFile ("Pad.qv"));
    EXPECT_EQ (directoryDuringResult, workingDirectory);
    EXPECT_FALSE (standIn.isOpen());
}
