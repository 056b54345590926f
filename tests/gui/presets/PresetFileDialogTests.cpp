// The preset views' dialogs: the name a chosen file stands for; a dialog that
// opens without waiting, hands its file over, and goes with the next one or
// its owner without a result; where it is placed; and, on the display, the
// framework's own dialog listing and choosing the files of its kind.

#include "FileDialogDriving.h"
#include "PresetViewTestSupport.h"
#include "gui/presets/FileDialogBackdrop.h"
#include "gui/presets/FileDialogLAF.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/PresetsWindow.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"

#include <gtest/gtest.h>

namespace
{
class PresetFileDialogTest : public presetviewtest::PresetViewFixture
{
};

using presetviewtest::click;
using presetviewtest::DialogStandIn;
using namespace dialogtest;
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
}

// A save goes into the folder the dialog ended in, whichever it is; an
// overwrite question's answer saves over exactly the file it was about.
TEST_F (PresetFileDialogTest, ASaveGoesWhereTheDialogEndedAndAnOverwriteOverTheFileAskedAbout)
{
    const auto sub = mainFolder().getChildFile ("Pads");
    const auto elsewhere = PresetFolder::defaultRoot().getSiblingFile ("Elsewhere");
    struct Case { const char* what; juce::File chosen, target; };
    const Case cases[] {
        { "the preset folder", mainFolder().getChildFile ("Pad"), mainFolder().getChildFile ("Pad.qv") },
        { "a sub-folder, the extension typed", sub.getChildFile ("Pad.qv"), sub.getChildFile ("Pad.qv") },
        { "another folder", elsewhere.getChildFile ("Pad.v2"), elsewhere.getChildFile ("Pad.v2.qv") },
        { "a leading ~ taken as it is", juce::File (sub.getFullPathName() + "/~Pad"), juce::File (sub.getFullPathName() + "/~Pad.qv") },
        { "cancelled", juce::File(), juce::File() },
        { "a name too long for a file", sub.getChildFile (juce::String::repeatedString ("n", 300)), juce::File() },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetFileDialog::saveTargetFor (c.chosen, mainManager()), c.target) << c.what;
        EXPECT_EQ (PresetFileDialog::pendingTarget (c.target.getFullPathName(), mainManager()), c.target) << c.what;
    }
    EXPECT_EQ (PresetFileDialog::pendingTarget ("Pads/Pad.qv", mainManager()), juce::File()) << "not a whole path";
    EXPECT_EQ (PresetFileDialog::pendingTarget (sub.getChildFile ("Pad.qvv").getFullPathName(), mainManager()), juce::File())
        << "not a file this manager writes";
}

// A dialog opens where the last one of its kind ended with a file chosen,
// while that folder exists: save dialogs where the last file went, open
// dialogs where the last one came from, per preset kind, for every view of
// the plug-in's managers (an editor closed and opened again included); a
// cancelled dialog leaves that as it was.
TEST_F (PresetFileDialogTest, EachKindOfDialogOpensWhereTheLastOfItsKindEndedWhileThatFolderExists)
{
    const auto pads = varFolder().getChildFile ("Pads"), keys = varFolder().getChildFile ("Keys");
    const auto leads = mainFolder().getChildFile ("Leads");
    for (const auto& folder : { pads, keys, leads })
        ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (varManager().savePreset ("Glass", {}, {}, 0, {}, keys), PresetStatus::ok);

    auto makeVarBar = [this]
    {
        auto bar = std::make_unique<PresetComponent> (varManager());
        bar->isVariation = true;
        return bar;
    };
    auto varBar = makeVarBar();
    PresetComponent mainBar (mainManager());
    PresetsWindow browser (*processor);
    DialogStandIn varDialog (varBar->fileChooser), mainDialog (mainBar.fileChooser), browserDialog (browser.fileChooser);
    std::unique_ptr<PresetComponent> reopenedBar;
    std::unique_ptr<DialogStandIn> reopenedDialog;

    struct Step
    {
        const char* what;
        std::function<void()> before;
        std::function<DialogStandIn&()> open;
        juce::File startsIn, answer;
    };
    const auto saveVar = [&]() -> DialogStandIn& { click (varBar->saveAsButton); return varDialog; };
    const auto openVar = [&]() -> DialogStandIn& { click (varBar->patchesButton); return varDialog; };
    const Step steps[] {
        { "the first SAVE VAR", {}, saveVar, varFolder(), pads.getChildFile ("Warm") },
        { "the next, cancelled", {}, saveVar, pads, {} },
        { "the next: a cancel changed nothing", {}, saveVar, pads, pads.getChildFile ("Warm.qvv") },
        { "the first OPEN VAR: its own kind", {}, openVar, varFolder(), keys.getChildFile ("Glass.qvv") },
        { "the next OPEN VAR", {}, openVar, keys, {} },
        { "SAVE VAR in an editor opened again",
          [&]
          {
              varBar.reset();
              reopenedBar = makeVarBar();
              reopenedDialog = std::make_unique<DialogStandIn> (reopenedBar->fileChooser);
          },
          [&]() -> DialogStandIn& { click (reopenedBar->saveAsButton); return *reopenedDialog; }, pads, {} },
        { "OPEN VAR there", {}, [&]() -> DialogStandIn& { click (reopenedBar->patchesButton); return *reopenedDialog; }, keys, {} },
        { "SAVE VAR once its folder is gone", [&] { pads.deleteRecursively(); },
          [&]() -> DialogStandIn& { click (reopenedBar->saveAsButton); return *reopenedDialog; }, varFolder(), {} },
        { "the main bar's save: the main kind's own", {},
          [&]() -> DialogStandIn& { mainBar.saveAs(); return mainDialog; }, mainFolder(), leads.getChildFile ("Lead") },
        { "the browser's SAVE AS: the same kind",
          {}, [&]() -> DialogStandIn& { click (browser.saveAsButton); return browserDialog; }, leads, {} },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.before)
            step.before();
        auto& dialog = step.open();
        ASSERT_TRUE (dialog.isOpen());
        EXPECT_EQ (dialog.requests.back().startingPoint, step.startsIn);
        dialog.answer (step.answer);
        runMessages (5);
    }
    EXPECT_TRUE (leads.getChildFile ("Lead.qv").existsAsFile());
}

// A path too long for the dialog's path box shows its end, the folder the
// dialog is in: whole folders where they fit, else the end of the last.
TEST (FileDialogPathBox, APathTooLongShowsItsEndWithWholeFoldersWhereTheyFit)
{
    const juce::Font font (15.0f);
    const auto width = [&font] (const juce::String& text) { return font.getStringWidthFloat (text) + 0.5f; };
    const juce::String path ("/home/musician/Quorvane/Presets/Voice Variations/Pads/Warm Strings");
    struct Case { const char* what; float width; juce::String shown; };
    const Case cases[] {
        { "it fits", width (path), path },
        { "the last two folders fit", width (".../Pads/Warm Strings"), ".../Pads/Warm Strings" },
        { "a little short of three", width (".../Voice Variations/Pads/Warm Strings") - 1.0f, ".../Pads/Warm Strings" },
        { "only the last folder fits", width (".../Warm Strings"), ".../Warm Strings" },
        { "not even that", width ("...Strings"), "...Strings" },
        { "no room", 0.0f, "..." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FileDialogLAF::pathEndThatFits (path, font, c.width), c.shown) << c.what;
}

TEST_F (PresetFileDialogTest, ADialogOpensWithoutWaitingAndGoesWithTheNextOneOrItsOwnerWithoutAResult)
{
    juce::Component view;
    int results = 0;
    std::shared_ptr<DialogStandIn::State> seen;
    {
        PresetFileDialog dialog (&view);
        DialogStandIn standIn (dialog);
        seen = standIn.state;

        dialog.launch (PresetFileDialog::saveRequest (mainManager()), [&] (const juce::File&) { ++results; });
        EXPECT_EQ (results, 0) << "the call returns before any choice";
        EXPECT_EQ (standIn.requests.back().title, "Please enter the name of the preset to save");
        EXPECT_EQ (standIn.requests.back().view, &view) << "placed over the view's editor";
        EXPECT_TRUE (standIn.isOpen());

        dialog.launch (PresetFileDialog::openRequest (mainManager()), [&] (const juce::File&) { ++results; });
        EXPECT_EQ (seen->closed, 1) << "a second dialog replaces the first";
        EXPECT_TRUE (standIn.isOpen());
    }
    EXPECT_EQ (seen->opened, 2);
    EXPECT_EQ (seen->closed, 2) << "the open one goes with its owner";
    EXPECT_EQ (results, 0) << "and neither answers";

    PresetFileDialog dialog;
    DialogStandIn standIn (dialog);
    juce::File chosen;
    dialog.launch (PresetFileDialog::openRequest (mainManager()), [&] (const juce::File& file) { chosen = file; });
    standIn.answer (mainFolder().getChildFile ("Pad.qv"));
    EXPECT_EQ (chosen, mainFolder().getChildFile ("Pad.qv"));
    EXPECT_FALSE (standIn.isOpen());
}

TEST (PresetFileDialogPlacement, ADialogIsCentredOnItsEditorAndSizedAfterItWithinReadableLimitsAndTheDisplay)
{
    const juce::Rectangle<int> display (0, 0, 1600, 1000);
    struct Case { const char* what; juce::Rectangle<int> editor, expected; };
    const Case cases[] {
        { "the default size", { 200, 150, 1173, 700 }, { 434, 220, 704, 560 } },
        { "the minimum size: the dialog's own least", { 500, 300, 600, 356 }, { 580, 308, 440, 340 } },
        { "a large editor: no wider or taller than reads well", { 0, 0, 1600, 1000 }, { 350, 150, 900, 700 } },
        { "near the display's edge: kept on it", { 1300, 800, 600, 356 }, { 1160, 660, 440, 340 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFileDialog::boundsOver (c.editor, display), c.expected) << c.what;
}

//==============================================================================
namespace
{
// A bar for voice variations in an editor-sized window on the test display,
// its dialogs the real ones.
class PresetFileDialogOnDesktop : public presetviewtest::PresetViewFixture
{
protected:
    void SetUp() override
    {
        GUITEST_REQUIRE_DISPLAY();
        PresetViewFixture::SetUp();
        bar = std::make_unique<PresetComponent> (varManager());
        bar->isVariation = true;
        bar->onOverwriteRequested = [this] { ++overwriteQuestions; };
        bar->onPresetOpened = [this] (juce::String name) { opened.add (name); };
        editor.setSize (1173, 700);
        editor.addAndMakeVisible (*bar);
        bar->setBounds (20, 20, 300, 44);
    }

    void TearDown() override
    {
        window.reset();
        bar.reset();
        PresetViewFixture::TearDown();
    }

    void show() { window = std::make_unique<guitest::ScopedDesktopWindow> (editor, juce::Point<int> { 200, 150 }); }

    // The backdrop a dialog laid over the editor, if any.
    FileDialogBackdrop* backdrop()
    {
        for (auto* child : editor.getChildren())
            if (auto* b = dynamic_cast<FileDialogBackdrop*> (child))
                return b;
        return nullptr;
    }

    guitest::ScopedEditorLook look;
    juce::Component editor;
    std::unique_ptr<PresetComponent> bar;
    std::unique_ptr<guitest::ScopedDesktopWindow> window;
    int overwriteQuestions = 0;
    juce::StringArray opened;
};
} // namespace

TEST_F (PresetFileDialogOnDesktop, OpenVarListsTheSavedVariationAndLoadsTheOneClickedAndSaveVarListsItForTheOwnersQuestion)
{
    saveVariation ("Wide Voices", 0.7f);
    saveVariation ("Tight", 0.2f);
    varFolder().getChildFile ("notes.txt").replaceWithText ("not a variation");
    show();

    // OPEN VAR: the files of its kind, no other; the one clicked loads.
    auto* box = openedBy (bar->patchesButton);
    ASSERT_NE (box, nullptr) << "no framework dialog opened";
    EXPECT_EQ (box->getName(), "Open a voice variation");
    EXPECT_TRUE (box->isOnDesktop()) << "a window of its own";
    EXPECT_EQ (box->getScreenBounds(),
               PresetFileDialog::boundsOver (editor.getScreenBounds(),
                                             juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea));
    auto* list = find<juce::FileListComponent> (*box);
    ASSERT_NE (list, nullptr);
    auto names = listed (*list);
    names.sort (true);
    EXPECT_EQ (names.joinIntoString (", "), "Tight.qvv, Wide Voices.qvv");
    guitest::saveScreenshot (guitest::snapshot (*box), "file-dialog-open-var");

    const juce::Component::SafePointer<juce::Component> openBox (box);
    choose (*box, *list, "Wide Voices.qvv", "Open");
    EXPECT_TRUE (runMessagesUntil ([&] { return openBox == nullptr || ! openBox->isShowing(); }));
    EXPECT_TRUE (runMessagesUntil ([&] { return ! opened.isEmpty(); }));
    EXPECT_EQ (opened.joinIntoString (", "), "Wide Voices");
    EXPECT_FLOAT_EQ (varMarker(), 0.7f);

    // SAVE VAR, over an editor of the smallest size: the existing names
    // listed too; choosing one is the owner's overwrite question, not a box
    // of the framework's.
    editor.setSize (600, 356);
    box = openedBy (bar->saveAsButton);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Please enter the name of the voice variation to save");
    EXPECT_EQ (box->getBounds().getWidth(), 440);
    EXPECT_EQ (box->getBounds().getHeight(), 340);
    list = find<juce::FileListComponent> (*box);
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (listed (*list).contains ("Wide Voices.qvv"));
    guitest::saveScreenshot (guitest::snapshot (*box), "file-dialog-save-var-minimum");

    const auto wide = varFolder().getChildFile ("Wide Voices.qvv");
    const auto wideText = wide.loadFileAsString();
    choose (*box, *list, "Wide Voices.qvv", "Save");
    EXPECT_TRUE (runMessagesUntil ([&] { return overwriteQuestions == 1; }));
    EXPECT_EQ (shownAlert(), nullptr) << "the framework asked too";
    EXPECT_EQ (bar->overwritePath, wide.getFullPathName());
    EXPECT_EQ (wide.loadFileAsString(), wideText) << "nothing is written before the owner's answer";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the dialog closed";

    // A dialog left open goes with its view.
    box = openedBy (bar->patchesButton);
    ASSERT_NE (box, nullptr);
    const juce::Component::SafePointer<juce::Component> leftOpen (box);
    bar.reset();
    EXPECT_EQ (leftOpen, nullptr);
    runMessages (10);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// SAVE VAR into a folder made in the dialog, through the dialog as a user
// drives it, at the editor's default and smallest size: the dialog framed,
// over a backdrop that leaves no caption of the editor cut in half by its
// edge, its New Folder box in the dialog's look; the file lands in the new
// folder, the bar lists it and OPEN VAR opens it from there. On a selected
// row the file's size and date read against the highlight. The next SAVE
// VAR opens where the last one saved, the next OPEN VAR where the last one
// opened from, so the second round starts in the first round's folder.
TEST_F (PresetFileDialogOnDesktop, SaveVarSavesIntoAFolderMadeInTheDialogWhichIsFramedOverABackdropAndTheNextOpensThere)
{
    saveVariation ("Tight", 0.2f);
    // A caption of the editor, white on the editor's background, where a dialog's top edge runs.
    juce::Label caption ({}, "CAPTION CUT BY THE DIALOG'S EDGE");
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    editor.addAndMakeVisible (caption);
    show();

    auto saveStart = varFolder(), openStart = varFolder();
    struct Case { const char* name; juce::Point<int> size; };
    for (const auto& c : { Case { "default", { 1173, 700 } }, Case { "minimum", { 600, 356 } } })
    {
        SCOPED_TRACE (c.name);
        const auto folderName = juce::String ("Mine ") + c.name;
        editor.setSize (c.size.x, c.size.y);
        const auto dialogBounds = PresetFileDialog::boundsOver (editor.getScreenBounds(),
                                                                juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea);
        const auto edge = dialogBounds.getY() - editor.getScreenY();
        caption.setBounds (0, edge - 8, editor.getWidth(), 16);
        const juce::Rectangle<int> captionText (0, edge - 8, editor.getWidth(), 16);

        auto* box = openedBy (bar->saveAsButton);
        ASSERT_NE (box, nullptr);
        ASSERT_EQ (box->getScreenBounds(), dialogBounds);
        auto* browser = find<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), saveStart) << "where the last SAVE VAR saved";

        // The frame: the window's edge in the editor's outline colour, the inside its background.
        const auto dialogImage = guitest::snapshot (*box);
        guitest::saveScreenshot (dialogImage, juce::String ("file-dialog-save-var-framed-") + c.name);
        for (const auto p : { juce::Point<int> { 0, box->getHeight() / 2 }, juce::Point<int> { box->getWidth() / 2, 1 },
                              juce::Point<int> { box->getWidth() - 1, box->getHeight() / 3 },
                              juce::Point<int> { box->getWidth() / 3, box->getHeight() - 2 } })
            EXPECT_EQ (dialogImage.getPixelAt (p.x, p.y), Palette::outlineGrey) << "frame at " << p.toString();
        EXPECT_EQ (dialogImage.getPixelAt (4, box->getHeight() / 2), Palette::nearBlack) << "the inside";

        // Behind the dialog's top edge the editor shows no caption to read in half.
        auto* cover = backdrop();
        ASSERT_NE (cover, nullptr);
        EXPECT_EQ (cover->getBounds(), editor.getLocalBounds());
        const auto editorImage = guitest::snapshot (editor);
        auto brightest = 0.0f;
        for (int y = captionText.getY(); y < captionText.getBottom(); ++y)
            for (int x = 0; x < editorImage.getWidth(); ++x)
                brightest = std::max (brightest, editorImage.getPixelAt (x, y).getBrightness());
        EXPECT_LE (brightest, 0.25f) << "the caption reads behind the dialog's edge";
        guitest::saveScreenshot (editorImage, juce::String ("file-dialog-backdrop-") + c.name);

        // New Folder: a box in the dialog's look and the plug-in's typeface, over the dialog.
        press (*box, "New Folder");
        juce::AlertWindow* newFolder = nullptr;
        ASSERT_TRUE (runMessagesUntil ([&] { return (newFolder = shownAlert()) != nullptr; }));
        EXPECT_NE (dynamic_cast<FileDialogLAF*> (&newFolder->getLookAndFeel()), nullptr) << "in the framework's default look";
        EXPECT_EQ (newFolder->findColour (juce::AlertWindow::backgroundColourId), Palette::darkBrown);
        EXPECT_EQ (newFolder->findColour (juce::AlertWindow::textColourId), Palette::white);
        EXPECT_EQ (newFolder->getLookAndFeel().getAlertWindowTitleFont().getTypefacePtr()->getName(),
                   createEmbeddedTypeface()->getName());
        EXPECT_LE (newFolder->getScreenBounds().getCentre().getDistanceFrom (box->getScreenBounds().getCentre()), 1);
        const auto newFolderImage = guitest::snapshot (*newFolder);
        EXPECT_EQ (newFolderImage.getPixelAt (newFolder->getWidth() / 2, newFolder->getHeight() - 4), Palette::darkBrown);
        guitest::saveScreenshot (newFolderImage, juce::String ("file-dialog-new-folder-") + c.name);
        auto* nameBox = newFolder->getTextEditor ("Folder Name");
        ASSERT_NE (nameBox, nullptr);
        nameBox->setText (folderName);
        press (*newFolder, "Create Folder");
        const auto folder = saveStart.getChildFile (folderName);
        EXPECT_TRUE (runMessagesUntil ([&] { return folder.isDirectory(); }));

        // Into it, and save there under a typed name.
        auto* list = find<juce::FileListComponent> (*box);
        ASSERT_NE (list, nullptr);
        ASSERT_TRUE (runMessagesUntil ([&] { return listed (*list).contains (folderName); }));
        doubleClick (*list, folderName);
        ASSERT_TRUE (runMessagesUntil ([&] { return browser->getRoot() == folder; }));
        auto* fileName = find<juce::TextEditor> (*browser, [] (juce::TextEditor& e) { return ! e.isReadOnly(); });
        ASSERT_NE (fileName, nullptr);
        fileName->setText ("Fresh Pad", true);
        setVarMarker (0.45f);
        press (*box, "Save");
        const auto saved = folder.getChildFile ("Fresh Pad.qvv");
        EXPECT_TRUE (runMessagesUntil ([&] { return saved.existsAsFile(); })) << "saved elsewhere";
        EXPECT_FALSE (varFolder().getChildFile ("Fresh Pad.qvv").exists());
        EXPECT_EQ (backdrop(), nullptr) << "the backdrop goes with the dialog";
        juce::StringArray items;
        for (int i = 0; i < bar->presetBox.getNumItems(); ++i)
            items.add (bar->presetBox.getItemText (i));
        EXPECT_TRUE (items.contains ("Fresh Pad")) << items.joinIntoString (", ");
        saveStart = folder;

        // OPEN VAR finds it in its folder and opens it; a selected row's size
        // and date read against the highlight.
        setVarMarker (0.9f);
        box = openedBy (bar->patchesButton);
        ASSERT_NE (box, nullptr);
        list = find<juce::FileListComponent> (*box);
        ASSERT_NE (list, nullptr);
        browser = find<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), openStart) << "where the last OPEN VAR opened from";
        ASSERT_TRUE (listed (*list).contains (folderName));
        doubleClick (*list, folderName);
        ASSERT_TRUE (runMessagesUntil ([&] { return browser->getRoot() == folder; }));
        ASSERT_TRUE (listed (*list).contains ("Fresh Pad.qvv"));
        const juce::Component::SafePointer<juce::Component> openBox (box);
        // Long enough after the double-click into the folder to be a click of its own.
        clickRow (*list, "Fresh Pad.qvv", juce::Time::currentTimeMillis() + 1000);
        const auto row = list->getRowPosition (0, true);
        ASSERT_TRUE (runMessagesUntil ([&] { return list->getSelectedFile (0).getFileName() == "Fresh Pad.qvv"; }));
        if (row.getWidth() > 450)
        {
            // The date's area of the selected row: its lightest pixel against the highlight.
            const auto rowImage = list->createComponentSnapshot (row);
            guitest::saveScreenshot (rowImage, juce::String ("file-dialog-selected-row-") + c.name);
            const auto highlight = rowImage.getPixelAt (rowImage.getWidth() * 3 / 4, 1);
            const auto luminance = [] (juce::Colour colour)
            {
                const auto channel = [] (juce::uint8 v)
                {
                    const auto x = v / 255.0;
                    return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
                };
                return 0.2126 * channel (colour.getRed()) + 0.7152 * channel (colour.getGreen()) + 0.0722 * channel (colour.getBlue());
            };
            auto lightest = 0.0;
            for (int y = 0; y < rowImage.getHeight(); ++y)
                for (int x = rowImage.getWidth() * 8 / 10; x < rowImage.getWidth() - 8; ++x)
                    lightest = std::max (lightest, luminance (rowImage.getPixelAt (x, y)));
            EXPECT_GE ((lightest + 0.05) / (luminance (highlight) + 0.05), 4.5) << "the date is hard to read on the highlight";
        }
        press (*box, "Open");
        EXPECT_TRUE (runMessagesUntil ([&] { return openBox == nullptr || ! openBox->isShowing(); }));
        EXPECT_TRUE (runMessagesUntil ([&] { return opened.contains ("Fresh Pad"); }));
        EXPECT_NEAR (varMarker(), 0.45f, 1.0e-4f);
        EXPECT_EQ (backdrop(), nullptr);
        openStart = folder;
    }
}

// Deep in a library, the dialog's path box shows the end of the path, the
// folder the dialog is in, at the editor's default and smallest size: two
// folders whose paths differ only in their last names read apart.
TEST_F (PresetFileDialogOnDesktop, ThePathBoxShowsTheEndOfALongPath)
{
    auto deep = varFolder();
    for (const auto* name : { "A folder with a rather long name", "Another folder with a long name", "And one more" })
        deep = deep.getChildFile (name);
    const auto strings = deep.getChildFile ("Strings"), brass = deep.getChildFile ("Brass");
    ASSERT_TRUE (strings.createDirectory());
    ASSERT_TRUE (brass.createDirectory());
    show();

    struct Case { const char* name; juce::Point<int> size; };
    for (const auto& c : { Case { "default", { 1173, 700 } }, Case { "minimum", { 600, 356 } } })
    {
        SCOPED_TRACE (c.name);
        editor.setSize (c.size.x, c.size.y);
        auto* box = openedBy (bar->saveAsButton);
        ASSERT_NE (box, nullptr);
        auto* browser = find<juce::FileBrowserComponent> (*box);
        ASSERT_NE (browser, nullptr);
        auto* pathBox = find<juce::ComboBox> (*browser);
        ASSERT_NE (pathBox, nullptr);
        auto* pathText = find<juce::Label> (*pathBox);
        ASSERT_NE (pathText, nullptr);

        // What the box shows in each folder, as a user reaches it.
        const auto shownIn = [&] (const juce::File& folder)
        {
            browser->setRoot (folder);
            runMessagesUntil ([&] { return pathText->getText() == folder.getFullPathName(); });
            return pathText->createComponentSnapshot (pathText->getLocalBounds());
        };
        const auto inStrings = shownIn (strings);
        auto* list = find<juce::FileListComponent> (*box);
        ASSERT_NE (list, nullptr);
        listed (*list);
        EXPECT_GT (pathText->getFont().getStringWidthFloat (pathText->getText()), (float) pathText->getWidth())
            << "the path fits: this shows nothing";
        guitest::saveScreenshot (guitest::snapshot (*box), juce::String ("file-dialog-long-path-") + c.name);
        const auto inBrass = shownIn (brass);
        EXPECT_GT (guitest::countDifferentPixels (inStrings, inBrass), 0) << "the folder's name is cut off";

        const juce::Component::SafePointer<juce::Component> openBox (box);
        press (*box, "Cancel");
        EXPECT_TRUE (runMessagesUntil ([&] { return openBox == nullptr || ! openBox->isShowing(); }));
    }
}
