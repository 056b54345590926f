// The preset browser against a real processor's library in the test's presets
// root: layout, row clicks, SAVE and SAVE AS, FIND, RESCAN, and how it follows
// saves made elsewhere without ever loading over a restored state.

#include "PresetViewTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/PresetComponent.h"
#include "gui/presets/PresetsWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using presetviewtest::click;
using presetviewtest::DialogStandIn;

namespace
{

// Drives the preset browser the way a user would, by row clicks, buttons and answered dialogs, and
// compares its rows, highlight and details with the files on disk and the live sound. A test
// usually saves presets through the fixture, makes a browser, puts a DialogStandIn on its file
// chooser, clicks and then answers. The sound marker tells which preset's sound is live, and the
// load counter tells whether the browser reported a load. Some updates reach the browser through
// the message loop, so messages must run before those results are checked. A browser made before
// the presets are saved needs a refresh to list them.
class PresetsWindowTest : public presetviewtest::PresetViewFixture
{
protected:
    // The browser comes back sized but hidden, so its details have no text boxes until a test
    // shows it. The callback points into the fixture, which outlives a browser held by the test
    // body.
    std::unique_ptr<PresetsWindow> makeBrowser()
    {
        auto browser = std::make_unique<PresetsWindow> (*processor);
        browser->onPresetLoaded = [this] { ++presetsLoaded; };
        browser->setSize (1000, 600);
        return browser;
    }

    // Follows the order of the browser's own records, which is the row order: index 0 is the top
    // row.
    static juce::StringArray rowNames (const PresetsWindow& browser)
    {
        juce::StringArray names;
        for (const auto& row : browser.presets)
            names.add (row.name);
        return names;
    }

    // Looks the row up at the moment of the click, so a test need not know the current sorting. A
    // missing name gives -1 and fails here, but the assertion leaves just this helper; the calling
    // test goes on.
    static void clickRow (PresetsWindow& browser, const juce::String& name)
    {
        const auto row = rowNames (browser).indexOf (name);
        ASSERT_GE (row, 0) << name;
        presetviewtest::clickRow (browser, row);
    }

    // Gives an empty name when the selected row is negative or past the end, such as row 3 in a
    // list of three, so a comparison fails instead of reading outside the list.
    static juce::String highlighted (const PresetsWindow& browser)
    {
        const auto row = browser.presetTable.model->selectedRow;
        return juce::isPositiveAndBelow (row, (int) browser.presets.size()) ? browser.presets[(size_t) row].name : juce::String();
    }

    // Three presets told apart by sound, rating and author.
    void saveLibrary()
    {
        // Saved against the alphabet, so a sorted list must come from the browser. By rising
        // rating (0, 2, 5) the order is Arp, Cello, Bass, which differs from the order by name.
        // Each save also sets the live sound, leaving it at 0.3 afterwards.
        saveMain ("Cello", 0.1f, "Ann", "Strings", 2, "warm");
        saveMain ("Bass", 0.2f, "Bob", "Bass", 5, "deep");
        saveMain ("Arp", 0.3f, "Cid", "Seq", 0, "fast");
    }

    guitest::ScopedGuiScale scale { guitest::narrowEditorWidth };
    // Counts the browser's onPresetLoaded calls. Tests that click beforehand compare it with a
    // value noted earlier rather than with a fixed number.
    int presetsLoaded = 0;
};
} // namespace

TEST_F (PresetsWindowTest, LaysOutTheTableTheButtonsTheDetailsAndTheOverlayOnTheUnit)
{
    auto browser = makeBrowser();
    auto& b = *browser;
    b.setVisible (true);   // the details' text boxes exist only while it shows

    struct Case { juce::Component* child; juce::Rectangle<int> bounds; };
    // The right column runs from 544 to 1000: a caption of 114 and a value of 342 make its 456.
    // Detail rows follow each other every 33 pixels from 82, and the 400 by 200 overlay is
    // centred, (1000 - 400) / 2 = 300 and (600 - 200) / 2 = 200.
    const Case cases[] {
        { &b.presetTable, { 0, 0, 500, 600 } },
        { &b.saveButton, { 544, 0, 456, 22 } },
        { &b.saveAsButton, { 544, 22, 456, 22 } },
        { &b.closeButton, { 544, 44, 456, 22 } },
        { &b.patchCaption, { 544, 82, 114, 33 } },
        { &b.nameLabel, { 658, 82, 342, 33 } },
        { &b.typeCaption, { 544, 115, 114, 33 } },
        { b.typeField.getEditor(), { 658, 115, 342, 33 } },
        { &b.authorCaption, { 544, 148, 114, 33 } },
        { b.authorField.getEditor(), { 658, 148, 342, 33 } },
        { &b.ratingCaption, { 544, 181, 114, 33 } },
        { &b.ratingSlider, { 658, 181, 342, 33 } },
        { &b.notesCaption, { 544, 214, 114, 33 } },
        { b.notesField.getEditor(), { 658, 214, 342, 33 } },
        { &b.findButton, { 544, 335, 456, 22 } },
        { &b.rescanButton, { 544, 357, 456, 22 } },
        { &b.alertOverlay, { 300, 200, 400, 200 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName() << " " << c.bounds.toString();

    auto& header = b.presetTable.getHeader();
    const std::pair<const char*, int> columns[] { { "PATCH", 198 }, { "TYPE", 110 }, { "RATING", 44 }, { "DATE", 110 } };
    // Column ids start at 1 and the array at 0, hence the offset. The widths add up to 462, which
    // with the scroll bar of 11 still fits into the table's 500, so no horizontal bar is needed.
    for (int id = 1; id <= 4; ++id)
    {
        EXPECT_EQ (header.getColumnName (id), columns[id - 1].first);
        EXPECT_EQ (header.getColumnWidth (id), columns[id - 1].second);
    }
    EXPECT_EQ (header.getSortColumnId(), 1);
    EXPECT_TRUE (header.isSortedForwards());
    EXPECT_EQ (b.presetTable.getViewport()->getScrollBarThickness(), 11);
    EXPECT_FALSE (b.presetTable.getHorizontalScrollBar().isVisible());

    const std::pair<juce::Component*, const char*> texts[] {
        { &b.saveButton, "SAVE" }, { &b.saveAsButton, "SAVE AS" }, { &b.closeButton, "CLOSE" },
        { &b.findButton, "FIND QUORVANE DIRECTORY" }, { &b.rescanButton, "RESCAN QUORVANE DIRECTORY" },
        { &b.patchCaption, "PATCH: " }, { &b.typeCaption, "TYPE: " }, { &b.authorCaption, "AUTHOR: " },
        { &b.ratingCaption, "RATING: " }, { &b.notesCaption, "NOTES: " },
    };
    for (const auto& [child, text] : texts)
    {
        // An entry that is no button must be a label: the second cast is used without a null
        // check.
        if (auto* button = dynamic_cast<juce::Button*> (child))
            EXPECT_EQ (button->getButtonText(), text);
        else
            EXPECT_EQ (dynamic_cast<juce::Label*> (child)->getText(), text);
    }

    EXPECT_EQ (b.ratingSlider.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_EQ (b.ratingSlider.getRange(), juce::Range<double> (0.0, 5.0));
    EXPECT_EQ (b.ratingSlider.getInterval(), 1.0);
    EXPECT_FALSE (b.alertOverlay.isVisible());

    // Too narrow for the right column: its children get no width.
    browser->setSize (80, 600);
    EXPECT_EQ (b.saveButton.getWidth(), 0);
    EXPECT_EQ (b.findButton.getWidth(), 0);
}

TEST_F (PresetsWindowTest, TheHeaderAndTheRowsScaleWithTheEditorSoEveryTextReadsWholeAtTheSmallestSize)
{
    saveLibrary();
    const guitest::ScopedEditorLook look;

    // The browser as the editor places it at its default and its smallest size.
    struct Case { int editorWidth; juce::Rectangle<int> browser; int sortedColumn; };
    // The browser leaves the same margin on both sides of the editor: 1173 - 2 * 37 = 1099 and 600
    // - 2 * 19 = 562.
    const Case cases[] {
        { 1173, { 37, 37, 1099, 626 }, 1 },
        { 600, { 19, 19, 562, 318 }, 1 },
        { 600, { 19, 19, 562, 318 }, 3 },   // the sort mark beside "RATING"
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.editorWidth) + " wide, sorted by column " + juce::String (c.sortedColumn));
        guitest::TestEditorFrame frame (c.editorWidth);
        PresetsWindow browser (*processor);
        browser.setBounds (c.browser);
        frame.hold (browser);
        // The bounds were set before the frame held the browser, so that first layout could not
        // use the frame's unit; this one can.
        browser.resized();   // in the frame, on its unit
        auto& header = browser.presetTable.getHeader();
        header.setSortColumnId (c.sortedColumn, true);
        // The table header reports a new sort column asynchronously, so the picture has to wait
        // for the message loop.
        runMessages (10);

        const auto unit = frame.editorScale.unit;
        EXPECT_EQ (browser.presetTable.getHeaderHeight(), (int) (4.0f * unit)) << "as tall as a button";

        const auto image = guitest::snapshot (frame);
        for (int id = 1; id <= 4; ++id)
        {
            SCOPED_TRACE (header.getColumnName (id));
            // The header gives the column in its own coordinates; the picture is of the whole
            // frame, so the area is converted before its pixels are read.
            const auto column = frame.getLocalArea (&header, header.getColumnPosition (header.getIndexOfColumnId (id, true)));
            // Grows into the smallest box around the bright pixels. The first one replaces the
            // empty box, which would otherwise pull the origin in; pixels at (10, 5) and (30, 9)
            // give x 10, y 5, width 21, height 5.
            juce::Rectangle<int> ink;
            for (int y = column.getY(); y < column.getBottom(); ++y)
                for (int x = column.getX(); x < column.getRight(); ++x)
                    if (const auto p = image.getPixelAt (x, y); std::min ({ p.getRed(), p.getGreen(), p.getBlue() }) > 160)
                        ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

            // Letters a unit high or more across the width of a word, not
            // dots, and clear of the column's right edge, where it is cut.
            EXPECT_GE ((float) ink.getHeight(), unit) << ink.toString();
            EXPECT_GE (ink.getWidth(), 2 * ink.getHeight()) << ink.toString();
            EXPECT_LT (ink.getRight(), column.getRight() - 1) << ink.toString() << " in " << column.toString();

            // Each row's text as its column holds it, against the same cell
            // three times as wide: a cut text ("2026...") differs.
            const auto rowHeight = browser.presetTable.getRowHeight();
            for (int row = 0; row < browser.presetTable.model->getNumRows(); ++row)
            {
                // Tells the model a cell width but paints into an image as wide as the real column
                // both times. The two images can therefore be compared pixel by pixel, and a
                // difference means the text was fitted to the narrower width.
                const auto cell = [&] (int width)
                {
                    return guitest::render (column.getWidth(), rowHeight, [&] (juce::Graphics& g)
                    {
                        browser.presetTable.model->paintCell (g, row, id, width, rowHeight, false);
                    });
                };
                EXPECT_EQ (guitest::countDifferentPixels (cell (column.getWidth()), cell (3 * column.getWidth())), 0)
                    << "row " << row;
            }
        }
        EXPECT_EQ (browser.presetTable.getRowHeight(), browser.presetTable.getHeaderHeight()) << "rows as tall as the header";
    }
}

TEST_F (PresetsWindowTest, PaintsNearBlackOrTheEditorsPictureStretchedAndTakesEveryClickInside)
{
    guitest::ScopedEditorLook look;
    auto browser = makeBrowser();
    // x = 520 lies in the gap between the table, which ends at 500, and the right column, which
    // starts at 544, so the background shows there uncovered.
    EXPECT_TRUE (guitest::pixelNear (guitest::snapshot (*browser), 520, 300, Palette::nearBlack, 0));

    // At 2 by 2 pixels the picture can reach the sampled points just by being stretched over the
    // whole browser.
    juce::Image picture (juce::Image::RGB, 2, 2, false);
    picture.clear (picture.getBounds(), juce::Colours::darkgreen);
    browser->backgroundImage = picture;
    const auto image = guitest::snapshot (*browser);
    EXPECT_TRUE (guitest::pixelNear (image, 520, 300, juce::Colours::darkgreen, 0));
    EXPECT_TRUE (guitest::pixelNear (image, 520, 590, juce::Colours::darkgreen, 0));

    EXPECT_TRUE (browser->hitTest (0, 0));
    // The last pixel inside a 1000 by 600 browser; x = 1000 is already outside.
    EXPECT_TRUE (browser->hitTest (999, 599));
    EXPECT_FALSE (browser->hitTest (1000, 300));
}

TEST_F (PresetsWindowTest, ARowClickShowsAndLoadsThatPresetAndReportsItOnce)
{
    saveLibrary();
    auto browser = makeBrowser();
    EXPECT_EQ (rowNames (*browser), juce::StringArray ({ "Arp", "Bass", "Cello" }));
    // Differs from the three saved markers, so a click that loaded nothing would leave 0.9 and be
    // noticed.
    setMarker (0.9f);

    clickRow (*browser, "Cello");
    EXPECT_EQ (presetsLoaded, 1);
    EXPECT_EQ (browser->loadedPresetName, "Cello");
    EXPECT_FLOAT_EQ (marker(), 0.1f);
    EXPECT_EQ (highlighted (*browser), "Cello");
    EXPECT_EQ (browser->nameLabel.getText(), "Cello");
    EXPECT_EQ (browser->authorField.getText(), "Ann");
    EXPECT_EQ (browser->typeField.getText(), "Strings");
    EXPECT_EQ (browser->notesField.getText(), "warm");
    // The slider's value may arrive later than the texts, so this runs messages until it does
    // instead of reading it at once.
    ASSERT_TRUE (runMessagesUntil ([&] { return browser->ratingSlider.getValue() == 2.0; }));

    clickRow (*browser, "Bass");
    EXPECT_EQ (presetsLoaded, 2);
    EXPECT_FLOAT_EQ (marker(), 0.2f);
}

TEST_F (PresetsWindowTest, SelectingANameHighlightsAndLoadsItShowingOneOnlyShowsItAndAnUnknownNameOnlyEmptiesTheDetails)
{
    saveLibrary();
    auto browser = makeBrowser();
    setMarker (0.9f);

    browser->selectPresetByName ("Bass");
    EXPECT_EQ (highlighted (*browser), "Bass");
    EXPECT_FLOAT_EQ (marker(), 0.2f);
    EXPECT_EQ (presetsLoaded, 1);

    // The main bar names a preset it has loaded itself: shown, not loaded again.
    setMarker (0.9f);
    browser->showPresetByName ("Cello");
    EXPECT_EQ (highlighted (*browser), "Cello");
    EXPECT_EQ (browser->nameLabel.getText(), "Cello");
    EXPECT_FLOAT_EQ (marker(), 0.9f);
    EXPECT_EQ (presetsLoaded, 1);

    // Names are matched with their case: "bass" is not "Bass". The details are cleared although
    // the highlight and the sound stay with what was there before.
    browser->selectPresetByName ("bass");
    EXPECT_EQ (highlighted (*browser), "Cello") << "the highlight stays";
    EXPECT_TRUE (browser->nameLabel.getText().isEmpty());
    EXPECT_TRUE (browser->authorField.getText().isEmpty());
    EXPECT_FLOAT_EQ (marker(), 0.9f) << "nothing is loaded";
    EXPECT_EQ (presetsLoaded, 1);
}

TEST_F (PresetsWindowTest, SaveRewritesTheShownPresetKeepsTheHeadersOrderAndShowsAndLoadsIt)
{
    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);
    browser->presetTable.getHeader().setSortColumnId (3, true);   // as a click on the header does
    // Sorting follows the header's asynchronous notice; without running messages the rows would
    // still be in name order.
    runMessages (20);
    EXPECT_EQ (rowNames (*browser), juce::StringArray ({ "Arp", "Cello", "Bass" }));

    clickRow (*browser, "Cello");
    browser->authorField.setText ("Ann Again");
    browser->notesField.setText ("warmer");
    // The new rating of 4 still lies between Arp's 0 and Bass's 5, so Cello keeps its row when the
    // list is sorted again after the save.
    browser->ratingSlider.setValue (4.0);
    // This is the sound the save must write. The file held 0.1 before, so reloading an old copy
    // would show up as 0.1 in the last check.
    setMarker (0.45f);
    const auto loadsBefore = presetsLoaded;
    click (browser->saveButton);

    EXPECT_FALSE (dialog.isOpen());
    const auto info = patchInfo (mainFolder().getChildFile ("Cello.qv"));
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->author, "Ann Again");
    EXPECT_EQ (info->type, "Strings");
    EXPECT_EQ (info->rating, 4);
    EXPECT_EQ (info->notes, "warmer");

    EXPECT_EQ (rowNames (*browser), juce::StringArray ({ "Arp", "Cello", "Bass" })) << "by the new rating, as the header shows";
    EXPECT_EQ (browser->presetTable.getHeader().getSortColumnId(), 3);
    EXPECT_EQ (highlighted (*browser), "Cello");
    EXPECT_EQ (browser->authorField.getText(), "Ann Again");
    EXPECT_EQ (presetsLoaded, loadsBefore + 1) << "the saved preset is loaded again";
    EXPECT_FLOAT_EQ (marker(), 0.45f);
}

TEST_F (PresetsWindowTest, SaveAsWritesANewPresetOrLeavesAnExistingFileToTheEditorsQuestion)
{
    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);
    int asked = 0;
    // Counts the request alone and does not answer it, so the existing file must remain as it was.
    browser->onOverwriteRequested = [&] { ++asked; };
    clickRow (*browser, "Bass");
    // Typed but not saved. The later save under a new name has to take this type from the field,
    // together with the author "Bob" of the preset still shown.
    browser->typeField.setText ("Sub");
    const auto bassText = mainFolder().getChildFile ("Bass.qv").loadFileAsString();

    // Onto an existing file: asked about it.
    click (browser->saveAsButton);
    ASSERT_EQ (dialog.requests.size(), 1u);
    EXPECT_EQ (dialog.requests[0].title, "Please enter the name of the preset to save");
    EXPECT_EQ (dialog.requests[0].startingPoint, mainFolder());
    EXPECT_EQ (dialog.requests[0].filePattern, "*.qv");
    EXPECT_EQ (dialog.requests[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_EQ (dialog.requests[0].view, browser.get());
    dialog.answer (mainFolder().getChildFile ("Bass.qv"));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (browser->overwritePath, mainFolder().getChildFile ("Bass.qv").getFullPathName());
    EXPECT_EQ (mainFolder().getChildFile ("Bass.qv").loadFileAsString(), bassText) << "nothing written before the answer";

    // Under a new name, in a sub-folder the dialog ended in: written there,
    // listed, highlighted and loaded.
    const auto low = mainFolder().getChildFile ("Low");
    low.createDirectory();
    setMarker (0.65f);
    click (browser->saveAsButton);
    // Taken after the dialog opens and before it is answered, so the one extra load counted below
    // belongs to the answer.
    const auto loadsBefore = presetsLoaded;
    // The chosen name has no extension; the save adds ".qv". The list then shows the preset from
    // the sub-folder among the others, sorted by name.
    dialog.answer (low.getChildFile ("Sub Bass"));
    EXPECT_EQ (rowNames (*browser), juce::StringArray ({ "Arp", "Bass", "Cello", "Sub Bass" }));
    EXPECT_EQ (highlighted (*browser), "Sub Bass");
    EXPECT_EQ (browser->nameLabel.getText(), "Sub Bass");
    EXPECT_EQ (presetsLoaded, loadsBefore + 1);
    EXPECT_FALSE (mainFolder().getChildFile ("Sub Bass.qv").exists());
    const auto info = patchInfo (low.getChildFile ("Sub Bass.qv"));
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->type, "Sub");
    EXPECT_EQ (info->author, "Bob");
}

TEST_F (PresetsWindowTest, SaveWithoutAFileOpensTheDialogAndACancelledDialogSavesNothing)
{
    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);

    click (browser->saveButton);
    ASSERT_TRUE (dialog.isOpen()) << "no preset shown yet";
    // An empty file is how a dialog reports that it was cancelled.
    dialog.answer ({});
    EXPECT_EQ (PresetFolder::findPresetFiles (mainFolder(), "qv").size(), 3);

    clickRow (*browser, "Arp");
    // The file goes behind the browser's back: its row and details are still there, so the save
    // has to look at the disk to notice that there is nothing to rewrite.
    ASSERT_TRUE (mainFolder().getChildFile ("Arp.qv").deleteFile());
    click (browser->saveButton);
    ASSERT_TRUE (dialog.isOpen()) << "the shown preset's file is gone";
    dialog.answer ({});
    EXPECT_FALSE (mainFolder().getChildFile ("Arp.qv").exists());
    EXPECT_TRUE (browser->nameLabel.getText().isEmpty()) << "a cancelled dialog shows no preset";
}

TEST_F (PresetsWindowTest, ANameTheFileSystemCannotHoldSaysWhyWritesNothingAndKeepsTheSoundAndTheName)
{
    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);
    clickRow (*browser, "Bass");
    const auto loadsBefore = presetsLoaded;
    const auto fileCount = [this] { return PresetFolder::findPresetFiles (mainFolder(), "qv").size(); };

    struct Case
    {
        const char* name;
        juce::File chosen;
        const char* reason;
    };
    // The first path ends in "..", which would leave the preset folder instead of naming a file in
    // it. The second name, at 300 characters, exceeds the 255 bytes that usual Linux and macOS
    // file systems allow for one name.
    const Case cases[] {
        { "parent folder", juce::File (mainFolder().getFullPathName() + "/.."), "cannot be used as a preset name" },
        { "300 characters", mainFolder().getChildFile (juce::String::repeatedString ("n", 300)), "too long" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Hidden again for each case, so an overlay found visible afterwards was raised by this
        // save and not by the one before.
        browser->alertOverlay.setVisible (false);
        // Bass was saved with 0.2, so a load of the shown preset after the failed save would
        // change this value.
        setMarker (0.6f);
        click (browser->saveAsButton);
        dialog.answer (c.chosen);

        EXPECT_TRUE (browser->alertOverlay.isVisible());
        EXPECT_TRUE (presetviewtest::reasonShown (browser->alertOverlay).contains (c.reason))
            << presetviewtest::reasonShown (browser->alertOverlay);
        EXPECT_EQ (fileCount(), 3) << "nothing written";
        EXPECT_EQ (browser->nameLabel.getText(), "Bass") << "the name shown stays";
        EXPECT_EQ (highlighted (*browser), "Bass");
        EXPECT_FLOAT_EQ (marker(), 0.6f) << "nothing loaded over the sound";
        EXPECT_EQ (presetsLoaded, loadsBefore);
    }

    // A name starting with "~" is a name like any other.
    browser->alertOverlay.setVisible (false);
    click (browser->saveAsButton);
    // The path is joined by hand because JUCE's getChildFile takes a name with a leading "~" for
    // an absolute path.
    dialog.answer (juce::File (mainFolder().getFullPathName() + "/~odd"));
    EXPECT_FALSE (browser->alertOverlay.isVisible());
    EXPECT_TRUE (PresetFolder::presetFile (mainFolder(), "~odd", "qv").existsAsFile());
    EXPECT_EQ (highlighted (*browser), "~odd");

    // A folder that cannot take the file: gone, with a file in its place.
    const auto folder = mainFolder();
    // Takes every preset of the test with it; the plain file put in its place next means the
    // folder cannot be made again by the save.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    click (browser->saveAsButton);
    dialog.answer (folder.getChildFile ("Anything"));
    EXPECT_TRUE (browser->alertOverlay.isVisible());
    EXPECT_TRUE (presetviewtest::reasonShown (browser->alertOverlay).contains ("cannot be created"));
    EXPECT_EQ (browser->nameLabel.getText(), "~odd");
    ASSERT_TRUE (folder.deleteFile());
}

TEST_F (PresetsWindowTest, AReadOnlyFolderSaysSoAndWritesNothing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";

    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);
    // Removes write permission for everyone while the folder stays readable, so the failure comes
    // from writing the file and not from finding the folder.
    ASSERT_EQ (chmod (mainFolder().getFullPathName().toRawUTF8(), 0555), 0);
    click (browser->saveAsButton);
    dialog.answer (mainFolder().getChildFile ("Locked Out"));
    // Restored before any result is checked, so the clean-up can delete the folder whatever the
    // checks find.
    chmod (mainFolder().getFullPathName().toRawUTF8(), 0755);

    EXPECT_TRUE (browser->alertOverlay.isVisible());
    EXPECT_TRUE (presetviewtest::reasonShown (browser->alertOverlay).contains ("read-only"));
    EXPECT_FALSE (mainFolder().getChildFile ("Locked Out.qv").exists());
}

TEST_F (PresetsWindowTest, AnOverwriteKeepsEveryDetailTheUserDidNotChangeFromTheBrowserOrABar)
{
    saveLibrary();
    // Reads the file anew at each call, so every check sees what the latest save left on disk.
    const auto bass = [this] { return patchInfo (mainFolder().getChildFile ("Bass.qv")); };
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);

    // Nothing shown: every detail of the file stays.
    click (browser->saveAsButton);
    dialog.answer (mainFolder().getChildFile ("Bass"));
    // The dialog's answer just notes the path of the existing file; this call stands for the
    // confirmed question and does the writing.
    ASSERT_EQ (browser->savePendingOverwrite(), PresetStatus::ok);
    runMessages (30);   // the browser follows its own save before the next click
    ASSERT_TRUE (bass().has_value());
    EXPECT_EQ (bass()->author, "Bob");
    EXPECT_EQ (bass()->type, "Bass");
    EXPECT_EQ (bass()->rating, 5);
    EXPECT_EQ (bass()->notes, "deep");

    // Another preset shown and only its type changed: only the type reaches the file.
    clickRow (*browser, "Cello");
    // Cello's other details (Ann, 2, "warm") are shown but unchanged. They must not reach Bass.qv,
    // which keeps Bob, 5 and "deep" and takes the new type alone.
    browser->typeField.setText ("Solo");
    click (browser->saveAsButton);
    dialog.answer (mainFolder().getChildFile ("Bass.qv"));
    ASSERT_EQ (browser->savePendingOverwrite(), PresetStatus::ok);
    EXPECT_EQ (bass()->type, "Solo");
    EXPECT_EQ (bass()->author, "Bob");
    EXPECT_EQ (bass()->rating, 5);
    EXPECT_EQ (bass()->notes, "deep");

    // A bar edits no details at all.
    PresetComponent bar (mainManager());
    // Set directly, as if the bar's own dialog had ended on an existing file. The bar has no
    // detail fields, so the file's details must be carried over.
    bar.overwritePath = mainFolder().getChildFile ("Bass.qv").getFullPathName();
    ASSERT_EQ (bar.savePendingOverwrite(), PresetStatus::ok);
    EXPECT_EQ (bass()->type, "Solo");
    EXPECT_EQ (bass()->author, "Bob");
    EXPECT_EQ (bass()->rating, 5);
}

TEST_F (PresetsWindowTest, ANewPresetGetsTheSameRatingFromTheBarAndFromSaveAs)
{
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);
    click (browser->saveAsButton);
    dialog.answer (mainFolder().getChildFile ("From Browser"));

    PresetComponent bar (mainManager());
    // Hands the bar a chosen file without opening a dialog. Like the browser's save, it adds the
    // extension itself.
    bar.saveDialogFinished (mainFolder().getChildFile ("From Bar"));

    const auto fromBrowser = patchInfo (mainFolder().getChildFile ("From Browser.qv"));
    const auto fromBar = patchInfo (mainFolder().getChildFile ("From Bar.qv"));
    ASSERT_TRUE (fromBrowser.has_value());
    ASSERT_TRUE (fromBar.has_value());
    EXPECT_EQ (fromBrowser->rating, PresetData::newPresetRating);
    EXPECT_EQ (fromBar->rating, PresetData::newPresetRating);
}

TEST_F (PresetsWindowTest, OpenedWithNothingShownTheDetailsAreThoseOfThePresetPlaying)
{
    saveLibrary();
    // Loaded before the browser exists, so the browser can have had no notice of it and must find
    // out which preset is playing when it is shown.
    ASSERT_EQ (mainManager().loadPreset ("Cello"), PresetStatus::ok);
    auto browser = makeBrowser();
    const auto loadsBefore = presetsLoaded;

    browser->setVisible (true);
    EXPECT_EQ (browser->nameLabel.getText(), "Cello");
    EXPECT_EQ (browser->authorField.getText(), "Ann");
    EXPECT_EQ (browser->notesField.getText(), "warm");
    EXPECT_EQ (highlighted (*browser), "Cello");
    EXPECT_EQ (presetsLoaded, loadsBefore) << "shown, not loaded again";
}

TEST_F (PresetsWindowTest, OnlyAnOpenBrowserHoldsTextBoxesAndWhatWasTypedOutlivesThem)
{
    auto browser = makeBrowser();
    struct Field
    {
        const char* name;
        PresetDetailField& field;
        int maximumLength;
    };
    // The last number is the length the box must stop at. For the notes it is the smaller of two
    // limits, so the test holds whichever of them is lower.
    const Field fields[] {
        { "type", browser->typeField, PresetData::maximumFieldLength },
        { "author", browser->authorField, PresetData::maximumFieldLength },
        // (as much as the framework's text box holds)
        { "notes", browser->notesField, juce::jmin (PresetData::maximumNotesLength, PresetDetailField::longestBoxText) },
    };
    // Counts text editors among the browser's direct children, which shows that closed fields
    // leave no hidden box behind.
    const auto boxes = [&]
    {
        int count = 0;
        for (auto* child : browser->getChildren())
            count += dynamic_cast<juce::TextEditor*> (child) != nullptr ? 1 : 0;
        return count;
    };

    ASSERT_FALSE (browser->isVisible());
    EXPECT_EQ (boxes(), 0);

    // The first round finds empty boxes. The second finds what the first typed, such as "type!",
    // which proves that new boxes are filled from the kept text.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        browser->setVisible (true);
        EXPECT_EQ (boxes(), 3);
        for (const auto& f : fields)
        {
            SCOPED_TRACE (f.name);
            auto* box = f.field.getEditor();
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getParentComponent(), browser.get());
            EXPECT_TRUE (box->isCaretVisible());
            EXPECT_FALSE (box->isMultiLine());
            EXPECT_FALSE (box->isReadOnly());
            EXPECT_EQ (box->getText(), round == 0 ? juce::String() : juce::String (f.name) + "!");

            // Typing stops at the field's limit.
            box->setText ({}, false);
            // Inserts far more than fits: the five characters of "type " repeated as often as the
            // limit allows characters. The box must cut this to exactly the limit, not refuse it.
            box->insertTextAtCaret (juce::String::repeatedString (juce::String (f.name) + " ", f.maximumLength));
            EXPECT_EQ (box->getText().length(), f.maximumLength);
            // Set without a change message, yet the text must survive the box, so keeping it
            // cannot rest on such a message arriving.
            box->setText (juce::String (f.name) + "!", false);
        }

        // Below the overlay, which stays in front of them.
        EXPECT_GT (browser->getIndexOfChildComponent (&browser->alertOverlay),
                   browser->getIndexOfChildComponent (browser->notesField.getEditor()));

        browser->setVisible (false);
        EXPECT_EQ (boxes(), 0);
        for (const auto& f : fields)
        {
            EXPECT_EQ (f.field.getEditor(), nullptr);
            EXPECT_EQ (f.field.getText(), juce::String (f.name) + "!") << "kept while closed";
        }
    }

    // Shown details reach the fields while closed and the boxes when they open.
    saveLibrary();
    // The presets were saved after the browser was made, so it has to read the folder before their
    // rows can be clicked.
    browser->refreshPresets();
    clickRow (*browser, "Bass");
    EXPECT_EQ (browser->authorField.getText(), "Bob");
    browser->setVisible (true);
    EXPECT_EQ (browser->authorField.getEditor()->getText(), "Bob");
    EXPECT_EQ (browser->typeField.getEditor()->getText(), "Bass");
    EXPECT_EQ (browser->notesField.getEditor()->getText(), "deep");
}

TEST_F (PresetsWindowTest, ARowClickReadsNoPresetFileAgain)
{
    saveLibrary();
    auto browser = makeBrowser();
    ASSERT_EQ (mainManager().savePreset ("Replacement", "Zed", "Seq", 4, {}), PresetStatus::ok);
    // Brings the browser to four records, Replacement included, before the files are changed
    // underneath it.
    browser->refreshPresets();
    // Arp.qv now holds Zed's details. The number of files drops from four to three, and the next
    // save brings it back to four, so the count gives no sign of the change.
    ASSERT_TRUE (mainFolder().getChildFile ("Replacement.qv").moveFileTo (mainFolder().getChildFile ("Arp.qv")));
    ASSERT_EQ (mainManager().savePreset ("Extra", {}, {}, 0, {}), PresetStatus::ok);   // one file more: the same count
    // With the request for a rescan withdrawn and the count unchanged, nothing but the click
    // itself could cause the files to be read again.
    processor->presetLibraryRescanNeeded = false;

    clickRow (*browser, "Cello");
    clickRow (*browser, "Bass");
    EXPECT_EQ (browser->presets[0].author, "Cid") << "the records read before the clicks";

    click (browser->rescanButton);
    EXPECT_EQ (browser->presets[0].author, "Zed");
}

TEST_F (PresetsWindowTest, TheStarsReachAFileOnlyWithTheNextSave)
{
    saveLibrary();
    auto browser = makeBrowser();
    clickRow (*browser, "Arp");
    // Lets the rating shown by the click settle first; an update still queued could otherwise
    // replace the 3 set next.
    runMessages (20);

    browser->ratingSlider.setValue (3.0);
    runMessages (20);
    // The file still has Arp's saved rating, so moving the slider alone writes nothing.
    EXPECT_EQ (patchInfo (mainFolder().getChildFile ("Arp.qv"))->rating, 0);

    click (browser->saveButton);
    EXPECT_EQ (patchInfo (mainFolder().getChildFile ("Arp.qv"))->rating, 3);
}

TEST_F (PresetsWindowTest, FindMovesTheLibraryToTheChosenFolderCreatingItsPresetFolders)
{
    saveLibrary();
    auto browser = makeBrowser();
    PresetComponent mainBar (mainManager());
    DialogStandIn dialog (browser->fileChooser);
    // The starting count makes the later check for zero meaningful: the bar did list the old
    // library.
    ASSERT_EQ (mainBar.presetBox.getNumItems(), 3);

    click (browser->findButton);
    ASSERT_EQ (dialog.requests.size(), 1u);
    const auto& request = dialog.requests[0];
    EXPECT_EQ (request.title, "Please locate the 'Quorvane' directory. This is usually located in your (username)/Documents/Tavrinaudio/ folder");
    EXPECT_EQ (request.startingPoint, processor->presetLibrary.getPresetsRoot());
    EXPECT_EQ (request.filePattern, "*.qv");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    // A folder without "Presets": both preset folders are made there.
    const auto chosen = PresetFolder::defaultRoot().getChildFile ("New Library");
    chosen.createDirectory();
    // From here on everything follows from the answer: both folders are created, both managers and
    // the library move, and the list is read from the new, empty folder. The bar is not told by
    // the test; it has to follow its manager.
    dialog.answer (chosen);

    EXPECT_TRUE (PresetFolder::mainFolder (chosen).isDirectory());
    EXPECT_TRUE (PresetFolder::voiceVariationFolder (chosen).isDirectory());
    EXPECT_EQ (mainFolder(), PresetFolder::mainFolder (chosen));
    EXPECT_EQ (varFolder(), PresetFolder::voiceVariationFolder (chosen));
    EXPECT_EQ (processor->presetLibrary.getPresetsRoot(), chosen);
    // The location is also stored in the user settings, so it would outlast this processor.
    // TearDown removes the stored value, which keeps the next test in the default root.
    EXPECT_EQ (processor->presetLibrary.readStoredLocation(), chosen.getFullPathName());
    EXPECT_TRUE (browser->presets.empty());
    EXPECT_EQ (mainBar.presetBox.getNumItems(), 0) << "the main bar's list follows";
    EXPECT_TRUE (browser->alertOverlay.isVisible());
    EXPECT_EQ (browser->alertOverlay.directoryPathLabel.getText(), chosen.getFullPathName());
    EXPECT_EQ (browser->alertOverlay.directoryTitleLabel.getText(), "PRESET DIRECTORY");
    EXPECT_FALSE (browser->alertOverlay.fileExistsLabel.isVisible());

    // Both of the report's buttons only hide it.
    click (browser->alertOverlay.okButton);
    EXPECT_FALSE (browser->alertOverlay.isVisible());

    // A cancelled dialog changes nothing.
    click (browser->findButton);
    dialog.answer ({});
    EXPECT_EQ (mainFolder(), PresetFolder::mainFolder (chosen));
    EXPECT_FALSE (browser->alertOverlay.isVisible());
}

TEST_F (PresetsWindowTest, FindOnAFolderThatCannotHoldPresetsShowsThePathAndMovesNothing)
{
    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);
    // In this folder a file named "Presets" takes the place of the folder that would have to be
    // created.
    const auto blocked = presetviewtest::unusableRoot (PresetFolder::defaultRoot());
    // Noted as file values before the attempt, since asking the managers afterwards would give
    // whatever they point to by then.
    const auto mainBefore = mainFolder(), varBefore = varFolder();

    click (browser->findButton);
    dialog.answer (blocked);

    EXPECT_EQ (mainFolder(), mainBefore);
    EXPECT_EQ (varFolder(), varBefore);
    EXPECT_EQ (rowNames (*browser), juce::StringArray ({ "Arp", "Bass", "Cello" }));
    EXPECT_TRUE (browser->alertOverlay.isVisible());
    EXPECT_EQ (browser->alertOverlay.directoryPathLabel.getText(), blocked.getFullPathName());
    // The path label is the same as in a successful report, so the title is what tells the two
    // apart.
    EXPECT_NE (browser->alertOverlay.directoryTitleLabel.getText(), "PRESET DIRECTORY");
}

TEST_F (PresetsWindowTest, RescanReadsFilesThatChangedWithoutChangingTheirNumber)
{
    saveLibrary();
    auto browser = makeBrowser();
    const auto arp = mainFolder().getChildFile ("Arp.qv");
    const auto replacement = mainFolder().getChildFile ("Replacement.qv");
    ASSERT_EQ (mainManager().savePreset ("Replacement", "Zed", "Seq", 4, {}), PresetStatus::ok);
    browser->refreshPresets();
    ASSERT_TRUE (replacement.moveFileTo (arp));   // Arp.qv now holds other details; one file fewer
    ASSERT_EQ (mainManager().savePreset ("Extra", {}, {}, 0, {}), PresetStatus::ok);   // and one more
    processor->presetLibraryRescanNeeded = false;

    // Nothing asks for a rescan and there are four files as before, so this refresh keeps the old
    // records, with Cid still shown for Arp.
    browser->refreshPresets();
    EXPECT_EQ (browser->presets[0].author, "Cid") << "the same number of files: the list is kept";

    // The button reads the folder whatever the count says: Replacement has gone, Extra appears and
    // Arp has its new author.
    click (browser->rescanButton);
    EXPECT_EQ (rowNames (*browser), juce::StringArray ({ "Arp", "Bass", "Cello", "Extra" }));
    EXPECT_EQ (browser->presets[0].author, "Zed");
}

TEST_F (PresetsWindowTest, CloseAsksTheEditorToHideTheBrowser)
{
    auto browser = makeBrowser();
    int closed = 0;
    // Hiding is left to the owner: the button's effect is this callback, called once per click.
    browser->onClose = [&] { ++closed; };
    click (browser->closeButton);
    EXPECT_EQ (closed, 1);
}

//==============================================================================
// Following saves made elsewhere, never a state restore

TEST_F (PresetsWindowTest, AfterItsFirstSaveDialogTheBrowserFollowsOtherSavesOnTheMessageThreadWithoutLoading)
{
    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);

    // Before any save dialog returned, a save elsewhere does not move the browser.
    setMarker (0.5f);
    ASSERT_EQ (mainManager().savePreset ("Before", "Eve", "Pad", 1, {}), PresetStatus::ok);
    runMessages (30);
    EXPECT_TRUE (browser->nameLabel.getText().isEmpty());

    click (browser->saveAsButton);
    // Even a cancelled dialog is enough to make the browser follow saves from now on; the preset
    // saved before it was not followed.
    dialog.answer ({});
    browser->presetTable.getHeader().setSortColumnId (3, false);
    runMessages (20);
    // Makes sure the header's asynchronous sort change has reached the model, so the later row
    // order is not decided by a late update.
    ASSERT_EQ (browser->presetTable.model->sortColumnId, 3);
    const auto loadsBefore = presetsLoaded;

    // A save on another thread (as the editor's confirmed overwrite would be
    // on the message thread): the processor's handler runs at once, the
    // browser only once the message thread gets to it.
    setMarker (0.75f);
    std::thread saver ([this] { EXPECT_EQ (mainManager().savePreset ("Elsewhere", "Fay", "Keys", 3, "new"), PresetStatus::ok); });
    saver.join();
    // True without running any message, since the processor's handler is called within savePreset
    // on the saving thread. The browser's label is still empty at this point because its notice
    // waits in the queue.
    EXPECT_EQ (processor->getPresetData().currentPresetName, "Elsewhere");
    EXPECT_TRUE (browser->nameLabel.getText().isEmpty());

    // The file holds 0.75, so if the notice loaded the preset, the marker would jump back from 0.2
    // to that value.
    setMarker (0.2f);
    ASSERT_TRUE (runMessagesUntil ([&] { return browser->nameLabel.getText() == "Elsewhere"; }));
    EXPECT_EQ (highlighted (*browser), "Elsewhere");
    EXPECT_EQ (browser->authorField.getText(), "Fay");
    // The ratings in this order are 5, 3, 2, 1 and 0. The list also gains "Before", which was
    // saved while the browser was not yet following.
    EXPECT_EQ (rowNames (*browser), juce::StringArray ({ "Bass", "Elsewhere", "Cello", "Before", "Arp" }))
        << "still in the order the header shows: rating, descending";
    EXPECT_FLOAT_EQ (marker(), 0.2f) << "nothing is loaded from the notice";
    EXPECT_EQ (presetsLoaded, loadsBefore);
}

TEST_F (PresetsWindowTest, AStateRestoreOnTheHostsThreadNeverReachesTheBrowser)
{
    saveLibrary();
    auto browser = makeBrowser();
    DialogStandIn dialog (browser->fileChooser);
    click (browser->saveAsButton);
    dialog.answer ({});   // the browser now follows saves

    // A project's state names "Cello" but holds another sound.
    clickRow (*browser, "Cello");
    // Cello's file holds 0.1. The difference tells a restored sound, 0.85, from one loaded by name
    // out of the file.
    setMarker (0.85f);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Moves both the name and the sound away from the stored state, so the restore has something
    // to change and the browser has its own preset to keep.
    clickRow (*browser, "Bass");
    const auto loadsBefore = presetsLoaded;

    std::thread host ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    // Gives any notice that the restore might have queued time to arrive; checking at once would
    // miss a load that comes late.
    runMessages (50);

    EXPECT_EQ (processor->getPresetData().currentPresetName, "Cello") << "the processor's handler still runs";
    EXPECT_FLOAT_EQ (marker(), 0.85f) << "the restored sound stays: no preset file is loaded over it";
    EXPECT_EQ (presetsLoaded, loadsBefore);
    EXPECT_EQ (browser->nameLabel.getText(), "Bass");
}

TEST_F (PresetsWindowTest, ABrowserThatGoesGivesTheSaveSlotBackAndTheProcessorsHandlerKeepsItsOwn)
{
    saveLibrary();
    const auto processorHandlerRuns = [this] (const juce::String& name)
    {
        // Calls the handler directly with a name and looks for its effect in the processor, which
        // shows that the callback is still the processor's own. No preset is loaded by this.
        mainManager().presetNameCallback (name);
        return processor->getPresetData().currentPresetName == name;
    };

    {
        auto browser = makeBrowser();
        DialogStandIn dialog (browser->fileChooser);
        click (browser->saveAsButton);
        dialog.answer (mainFolder().getChildFile ("Fresh"));
        EXPECT_TRUE (mainManager().presetSavedHook != nullptr);
        EXPECT_TRUE (processorHandlerRuns ("Fresh"));

        // A save whose notice is still queued when the browser goes.
        ASSERT_EQ (mainManager().savePreset ("Queued", {}, {}, 0, {}), PresetStatus::ok);
    }
    // Delivers the notice of the "Queued" save after its browser has been destroyed; it must find
    // that out and do nothing.
    runMessages (30);

    EXPECT_TRUE (mainManager().presetSavedHook == nullptr) << "the slot is as the browser found it";
    ASSERT_TRUE (mainManager().presetNameCallback != nullptr) << "never left empty";
    EXPECT_TRUE (processorHandlerRuns ("Bass"));
    // A save with no browser left must still work, with the hook empty and the processor's handler
    // in place.
    EXPECT_EQ (mainManager().savePreset ("After", {}, {}, 0, {}), PresetStatus::ok);
}
