// The editor's overwrite question end to end: the main bar, the browser and
// the voice-variance window's bar ask through one overlay, and OK saves the
// pending file of exactly the one that asked.

#include "PresetViewTestSupport.h"
#include "gui/presets/AlertWindowComponent.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/PresetOverwriteQuestion.h"
#include "gui/presets/PresetsWindow.h"

#include <gtest/gtest.h>

using presetviewtest::click;
using presetviewtest::DialogStandIn;

namespace
{
class PresetOverwriteQuestionTest : public presetviewtest::PresetViewFixture
{
protected:
    void SetUp() override
    {
        PresetViewFixture::SetUp();
        saveMain ("Shared", 0.1f, "Old", "Old", 1, "old");
        saveVariation ("Spread", 0.1f);

        mainBar = std::make_unique<PresetComponent> (mainManager());
        browser = std::make_unique<PresetsWindow> (*processor);
        varBar = std::make_unique<PresetComponent> (varManager());
        varBar->isVariation = true;
        connectOverwriteQuestion (overlay, *mainBar, *browser, *varBar);

        // Each asker holds details of its own.
        mainBar->author = "Bar";
        browser->authorField.setText ("Browser");
        browser->ratingSlider.setValue (2.0);
    }

    void TearDown() override
    {
        varBar.reset();
        browser.reset();
        mainBar.reset();
        PresetViewFixture::TearDown();
    }

    struct Asker
    {
        const char* what;
        int mode;
        PresetFileDialog* dialog;
        std::function<void()> openSaveDialog;
        juce::File existing;
    };

    std::vector<Asker> askers()
    {
        return {
            { "main bar", 0, &mainBar->fileChooser, [this] { mainBar->saveAs(); }, mainFolder().getChildFile ("Shared.qv") },
            { "browser", 1, &browser->fileChooser,
              [this] { browser->saveAsRequested = true; browser->savePreset(); }, mainFolder().getChildFile ("Shared.qv") },
            { "voice-variance bar", 2, &varBar->fileChooser, [this] { varBar->saveAs(); }, varFolder().getChildFile ("Spread.qvv") },
        };
    }

    AlertWindowComponent overlay;
    std::unique_ptr<PresetComponent> mainBar;
    std::unique_ptr<PresetsWindow> browser;
    std::unique_ptr<PresetComponent> varBar;
};
} // namespace

TEST_F (PresetOverwriteQuestionTest, CancelWritesNothingAndOkSavesThePendingFileOfExactlyTheAsker)
{
    for (const auto& asker : askers())
    {
        SCOPED_TRACE (asker.what);
        DialogStandIn dialog (*asker.dialog);
        const auto original = asker.existing.loadFileAsString();
        const auto mainText = mainFolder().getChildFile ("Shared.qv").loadFileAsString();
        const auto varText = varFolder().getChildFile ("Spread.qvv").loadFileAsString();

        // CANCEL: nothing written anywhere.
        asker.openSaveDialog();
        setMarker (0.9f);
        setVarMarker (0.9f);
        dialog.answer (asker.existing);
        ASSERT_TRUE (overlay.isVisible());
        EXPECT_EQ (overlay.mode, asker.mode);
        EXPECT_TRUE (overlay.fileExistsLabel.isVisible());
        click (overlay.cancelButton);
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_EQ (asker.existing.loadFileAsString(), original);

        // OK: only the asker's file is written, with the asker's details.
        asker.openSaveDialog();
        dialog.answer (asker.existing);
        ASSERT_TRUE (overlay.isVisible());
        click (overlay.okButton);
        EXPECT_FALSE (overlay.isVisible());
        EXPECT_NE (asker.existing.loadFileAsString(), original) << "the pending file was saved";

        const auto otherFile = asker.mode == 2 ? mainFolder().getChildFile ("Shared.qv") : varFolder().getChildFile ("Spread.qvv");
        EXPECT_EQ (otherFile.loadFileAsString(), asker.mode == 2 ? mainText : varText) << "the other manager's file is untouched";
        if (asker.mode != 2)
        {
            const auto info = patchInfo (asker.existing);
            ASSERT_TRUE (info.has_value());
            // A bar edits no details: the file being replaced keeps its own.
            EXPECT_EQ (info->author, asker.mode == 0 ? "Old" : "Browser");
            EXPECT_EQ (info->rating, asker.mode == 0 ? 1 : 2);
        }
        EXPECT_EQ (PresetFolder::findPresetFiles (mainFolder(), "qv").size(), 1) << "no other file was written";
        EXPECT_EQ (PresetFolder::findPresetFiles (varFolder(), "qvv").size(), 1);
    }
}

TEST_F (PresetOverwriteQuestionTest, OkSavesNothingWhenThePendingFileIsNoLongerTheOneAManagerWouldWrite)
{
    DialogStandIn dialog (mainBar->fileChooser);
    mainBar->saveAs();
    dialog.answer (mainFolder().getChildFile ("Shared.qv"));
    ASSERT_TRUE (overlay.isVisible());

    // The library moved while the question was open.
    const auto moved = PresetFolder::defaultRoot().getChildFile ("Moved");
    ASSERT_EQ (processor->setPresetsLocation (moved), PresetStatus::ok);
    ASSERT_EQ (mainManager().setPresetFolder (PresetFolder::mainFolder (moved)), PresetStatus::ok);

    click (overlay.okButton);
    EXPECT_TRUE (PresetFolder::findPresetFiles (PresetFolder::mainFolder (moved), "qv").isEmpty())
        << "no file appears where nobody was asked about one";
}
