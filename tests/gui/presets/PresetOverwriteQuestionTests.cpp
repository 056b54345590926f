// The editor's overwrite question end to end: the main bar, the browser and
// the voice-variance window's bar ask through one overlay, and OK saves the
// pending file of exactly the one that asked; in the editor on the display,
// how it reads and answers to Escape.

#include "FileDialogDriving.h"
#include "PresetViewTestSupport.h"
#include "gui/presets/AlertWindowComponent.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/PresetOverwriteQuestion.h"
#include "gui/presets/PresetsWindow.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"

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

//==============================================================================
namespace
{
// The whole editor on the test display, its dialogs the real ones.
class PresetOverwriteQuestionOnDesktop : public editortest::EditorFixture
{
protected:
    // How high the letters drawn in an area stand, to a fraction of a pixel,
    // whatever their strokes' weight: from the top edge of the first row the
    // text inks to the bottom edge of the last, each edge row counting by how
    // fully it is inked against the text's most inked row. A row's ink is
    // its most inked pixel's share of the text's colour over the area's
    // background (its darkest pixel).
    static float letterHeight (const juce::Image& image, juce::Rectangle<int> area, juce::Colour text)
    {
        area = area.getIntersection (image.getBounds());
        auto background = 1.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                background = std::min (background, image.getPixelAt (x, y).getBrightness());

        std::vector<float> ink;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            auto most = 0.0f;
            for (int x = area.getX(); x < area.getRight(); ++x)
                most = std::max (most, (image.getPixelAt (x, y).getBrightness() - background) / (text.getBrightness() - background));
            ink.push_back (juce::jlimit (0.0f, 1.0f, most));
        }
        const auto peak = ink.empty() ? 0.0f : *std::max_element (ink.begin(), ink.end());
        const auto inked = [&] (float row) { return row >= 0.1f * peak; };
        const auto first = std::find_if (ink.begin(), ink.end(), inked);
        const auto last = std::find_if (ink.rbegin(), ink.rend(), inked);
        if (peak <= 0.0f || first == ink.end())
            return 0.0f;
        const auto top = (float) (first - ink.begin()) + 1.0f - *first / peak;
        const auto bottom = (float) (ink.rend() - last - 1) + *last / peak;
        return bottom - top;
    }

    // How wide the letters drawn in an area spread: from the first column
    // with a pixel a quarter inked in the text's colour to the last.
    static int letterWidth (const juce::Image& image, juce::Rectangle<int> area, juce::Colour text)
    {
        area = area.getIntersection (image.getBounds());
        const auto background = Palette::nearBlack.getBrightness();
        int first = -1, last = -1;
        for (int x = area.getX(); x < area.getRight(); ++x)
            for (int y = area.getY(); y < area.getBottom(); ++y)
                if ((image.getPixelAt (x, y).getBrightness() - background) / (text.getBrightness() - background) >= 0.25f)
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        return first < 0 ? 0 : last - first + 1;
    }

    // The brightest pixel of an area, leaving out another area.
    static float brightest (const juce::Image& image, juce::Rectangle<int> area, juce::Rectangle<int> leftOut = {})
    {
        auto most = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (! leftOut.contains (x, y))
                    most = std::max (most, image.getPixelAt (x, y).getBrightness());
        return most;
    }
};
} // namespace

// SAVE VAR in the voice-variance window onto an existing variation, through
// the real dialog, at the editor's default and smallest size: the question
// stands over the dialogs' backdrop, which dims the window, its two lines set
// as high as the CANCEL and OK beside them, at their full width, in the
// palette's white; a press on the dimmed editor leaves the window and the
// question as they are, and Escape answers as CANCEL: the question goes,
// nothing is written, the window shows again.
TEST_F (PresetOverwriteQuestionOnDesktop, OverTheVoiceVarianceWindowItReadsAsItsButtonsOverTheBackdropAndEscapeCancels)
{
    using namespace dialogtest;
    auto& e = *editor;
    saveVariation ("Spread", 0.1f);
    const auto spread = varFolder().getChildFile ("Spread.qvv");
    const auto spreadText = spread.loadFileAsString();
    guitest::ScopedDesktopWindow window (e, { 10, 10 });
    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr);

    struct Case { const char* name; juce::Point<int> size; };
    for (const auto& c : { Case { "default", { guitest::defaultEditorWidth, 700 } }, Case { "minimum", { 600, 356 } } })
    {
        SCOPED_TRACE (c.name);
        e.setSize (c.size.x, c.size.y);
        runMessages (20);
        click (e.rightSection.voiceVarianceButton);
        ASSERT_TRUE (e.voiceVarWindow.isVisible());
        runMessages (10);
        const auto windowArea = e.voiceVarWindow.getBounds();
        const auto question = e.alertWindow.getBounds();
        const auto open = guitest::snapshot (e);
        ASSERT_GT (brightest (open, windowArea, question), 0.6f) << "the window's own texts";

        auto* box = openedBy (e.voiceVarWindow.presetBar.saveAsButton);
        ASSERT_NE (box, nullptr);
        auto* list = find<juce::FileListComponent> (*box);
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (listed (*list).contains ("Spread.qvv"));
        setVarMarker (0.8f);
        choose (*box, *list, "Spread.qvv", "Save");
        ASSERT_TRUE (runMessagesUntil ([&] { return e.alertWindow.isVisible(); }));
        EXPECT_EQ (e.alertWindow.mode, 2);
        runMessages (10);

        const auto asked = guitest::snapshot (e);
        guitest::saveScreenshot (asked, juce::String ("overwrite-question-over-voice-variance-") + c.name);
        EXPECT_LE (brightest (asked, e.getLocalBounds(), question), 0.25f) << "the editor is not dimmed behind the question";

        // Both lines whole inside the question, as high as its buttons' text, white.
        const auto buttonText = std::min (letterHeight (asked, editortest::boundsInEditor (e, e.alertWindow.cancelButton), Palette::cyan),
                                          letterHeight (asked, editortest::boundsInEditor (e, e.alertWindow.okButton), Palette::cyan));
        ASSERT_GT (buttonText, 3.0f);
        for (auto* line : { &e.alertWindow.fileExistsLabel, &e.alertWindow.saveOverLabel })
        {
            SCOPED_TRACE (line->getText());
            const auto area = editortest::boundsInEditor (e, *line);
            EXPECT_TRUE (question.contains (area)) << area.toString() << " in " << question.toString();
            EXPECT_NEAR (letterHeight (asked, area, Palette::white), buttonText, 0.6f);
            const auto fontHeight = EditorContext::scaleOf (e).unitTimes2;
            const auto setWidth = getCustomFont (fontHeight, 0.1f).getStringWidthFloat (line->getText());
            EXPECT_GE ((float) letterWidth (asked, area, Palette::white), 0.95f * setWidth) << "narrowed";
            EXPECT_GE (brightest (asked, area), Palette::white.getBrightness() * 0.8f) << "dim";
        }

        // A press on the dimmed editor, outside the window: neither goes.
        editortest::sendMouse (e, { 2, 2 }, juce::ModifierKeys::leftButtonModifier);
        editortest::sendMouse (e, { 2, 2 }, {});
        EXPECT_TRUE (e.alertWindow.isVisible());
        EXPECT_TRUE (e.voiceVarWindow.isVisible());

        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        runMessages (10);
        EXPECT_FALSE (e.alertWindow.isVisible()) << "Escape left the question open";
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (spread.loadFileAsString(), spreadText) << "Escape saved over the file";
        EXPECT_TRUE (e.voiceVarWindow.isVisible());
        EXPECT_GT (brightest (guitest::snapshot (e), windowArea, question), 0.6f) << "the window stays dimmed";

        click (e.voiceVarWindow.closeButton);
    }
}
