// The messages of the preset views in the editor on the display, at its
// default and its smallest size, as a musician meets them: the browser's
// reports ask nothing, so they have one OK, and Escape, the next preset that
// loads or closing the browser dismisses them; a SAVE after an arrow step
// that failed leaves the arrows where they stand; in the voice-variance
// window a variation that does not load says so at the height of the
// buttons beside the note, and in the console whichever way it was chosen.

#include "PresetViewTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/Palette.h"
#include "presets/PresetFixtureFiles.h"

#include <gtest/gtest.h>

using presetviewtest::DialogStandIn;
using presetviewtest::reasonLines;
using presetviewtest::reasonShown;

namespace
{
struct Size
{
    const char* name;
    int width, height;
};
const Size sizes[] { { "default", 1173, 700 }, { "minimum", 600, 356 } };

// Whether the console shows that line, once the editor's clock has shown it.
// (It keeps only as many lines as it shows, fewer at the smallest size, and
// the lines of a load's parameter changes may follow, so lines are not
// counted there: the reports below are.)
bool consoleShows (QuorvaneAudioProcessorEditor& editor, const juce::String& line)
{
    return runMessagesUntil ([&] { return editor.rightSection.console->getReadOut().getText().contains (line); });
}

// Counts the failures a bar reports to the editor (each writes its console
// line), passing each on.
struct ReportedFailures
{
    explicit ReportedFailures (PresetComponent& barToWatch) : bar (barToWatch), passOn (barToWatch.onLoadFailed)
    {
        bar.onLoadFailed = [this] (PresetStatus status, juce::String name)
        {
            ++count;
            if (passOn)
                passOn (status, name);
        };
    }
    ~ReportedFailures() { bar.onLoadFailed = passOn; }

    PresetComponent& bar;
    std::function<void (PresetStatus, juce::String)> passOn;
    int count = 0;
};

// The height from the first to the last pixel row in the area that has a
// pixel of the text's colour: how tall the text reads on screen.
int inkHeight (const juce::Image& picture, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& ofText)
{
    int first = -1, last = -1;
    area = area.getIntersection (picture.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (ofText (picture.getPixelAt (x, y)))
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// The panel's report of a preset named name, and why, reads whole: the
// sentence as the status gives it around the name, or around the name's
// start and end about an ellipsis; every line of it inside the panel,
// under the title and over the buttons, at the buttons' font height and
// not narrowed. Returns how many of the name's characters it shows (all
// where the sentence does not name it).
int expectReasonReadsWhole (AlertWindowComponent& panel, PresetStatus status, const juce::String& name)
{
    const auto shown = reasonShown (panel);
    SCOPED_TRACE (shown);
    const auto marked = describePresetStatus (status, "\x01");
    const auto head = marked.upToFirstOccurrenceOf ("\x01", false, false), tail = marked.fromFirstOccurrenceOf ("\x01", false, false);
    int kept = name.length();
    if (! marked.contains ("\x01"))
    {
        EXPECT_EQ (shown, marked);
    }
    else
    {
        EXPECT_TRUE (shown.startsWith (head) && shown.endsWith (tail)) << "the sentence was cut";
        const auto named = shown.substring (head.length(), shown.length() - tail.length());
        const auto ellipsis = juce::String::charToString (0x2026);
        if (named.contains (ellipsis))
        {
            const auto start = named.upToFirstOccurrenceOf (ellipsis, false, false), end = named.fromFirstOccurrenceOf (ellipsis, false, false);
            EXPECT_TRUE (name.startsWith (start) && name.endsWith (end)) << named;
            kept = start.length() + end.length();
        }
        else
        {
            EXPECT_EQ (named, name);
        }
    }

    const auto fontSize = EditorContext::scaleOf (panel).unitTimes2;
    const auto lines = reasonLines (panel);
    for (auto* line : lines)
    {
        EXPECT_GE (line->getX(), 0) << "cut on the left";
        EXPECT_LE (line->getRight(), panel.getWidth()) << "cut on the right";
        const auto textArea = embeddedLabelBorder (*line, fontSize).subtractedFrom (line->getLocalBounds());
        const auto drawn = FittedText::fit (line->getText(), getCustomFont (fontSize, 0.1f), (float) textArea.getWidth(), 1);
        EXPECT_FLOAT_EQ (drawn.font.getHeight(), fontSize) << "set smaller than the buttons";
        EXPECT_FLOAT_EQ (drawn.font.getHorizontalScale(), 1.0f) << "narrowed";
    }
    EXPECT_GE (lines.front()->getY(), panel.directoryTitleLabel.getBottom());
    EXPECT_LE (lines.back()->getBottom(), panel.okButton.getY());
    return kept;
}

// Pictures side by side in rows of the given count, on the editor's dark ground.
juce::Image sheetOf (const std::vector<juce::Image>& pictures, int perRow)
{
    const auto width = pictures.front().getWidth() + 8, height = pictures.front().getHeight() + 8;
    const auto rows = ((int) pictures.size() + perRow - 1) / perRow;
    juce::Image sheet (juce::Image::RGB, perRow * width, rows * height, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colours::grey);
    for (size_t i = 0; i < pictures.size(); ++i)
        g.drawImageAt (pictures[i], (int) i % perRow * width + 4, (int) i / perRow * height + 4);
    return sheet;
}

bool isCyan (juce::Colour c)
{
    return c.getAlpha() > 128 && c.getBlue() > 120 && c.getGreen() > 100 && c.getRed() < 120;
}

bool isRed (juce::Colour c)
{
    return c.getAlpha() > 128 && c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90;
}

class PresetMessagesOnDesktop : public editortest::EditorFixture
{
protected:
    PresetComponent& bar() { return editor->rightSection.mainPresetBar; }
    PresetsWindow& browser() { return editor->presetsWindow; }
    AlertWindowComponent& overlay() { return browser().alertOverlay; }

    void show (const Size& size)
    {
        editor->setSize (size.width, size.height);
        runMessages (30);
    }

    void copyFixture (const juce::String& fixture, const juce::File& target)
    {
        ASSERT_TRUE (presettest::unloadablePresetFixture (fixture).copyFileTo (target));
    }

    void clickRowNamed (const juce::String& name)
    {
        browser().refreshPresets();
        for (size_t row = 0; row < browser().presets.size(); ++row)
            if (browser().presets[row].name == name)
            {
                presetviewtest::clickRow (browser(), (int) row);
                runMessages (10);
                return;
            }
        FAIL() << name << " is not listed";
    }

    void press (juce::Button& button)
    {
        const auto centre = button.getLocalBounds().getCentre();
        editortest::sendMouse (button, centre, knobtest::leftButton);
        editortest::sendMouse (button, centre, {});
        runMessages (10);
    }

    // As the display hands a key to the window.
    void escape()
    {
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        runMessages (10);
    }

    // A report that asks nothing: its title, OK alone, in the middle, and no CANCEL.
    void expectReport (const char* title)
    {
        EXPECT_TRUE (overlay().isShowing());
        EXPECT_EQ (overlay().directoryTitleLabel.getText(), title);
        EXPECT_TRUE (overlay().okButton.isShowing());
        EXPECT_FALSE (overlay().cancelButton.isVisible()) << "a CANCEL for a message that asks nothing";
        EXPECT_NEAR (overlay().okButton.getBounds().getCentreX(), overlay().getWidth() / 2, 1);
    }
};
} // namespace

TEST_F (PresetMessagesOnDesktop, TheBrowsersReportsHaveOneOkAndGoWithEscapeTheNextLoadOrTheBrowsersClosing)
{
    saveMain ("a Anchor", 0.2f);
    saveMain ("c Good", 0.5f);
    copyFixture ("Blocks Swapped", mainFolder().getChildFile ("b Swapped.qv"));
    const auto letters = mainFolder().getChildFile ("d Letters.qv");
    copyFixture ("Not A Number", letters);
    const auto lettersText = letters.loadFileAsString();
    // A name that is a folder: nothing can be saved under it.
    ASSERT_TRUE (mainFolder().getChildFile ("Taken.qv").createDirectory());
    guitest::ScopedDesktopWindow window (*editor, { 10, 10 });
    DialogStandIn dialog (browser().fileChooser);

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.name);
        show (size);
        press (bar().patchesButton);
        ASSERT_TRUE (browser().isShowing());
        clickRowNamed ("a Anchor");
        ASSERT_NEAR (marker(), 0.2f, 1.0e-3f);

        // Escape, wherever the keys went since.
        clickRowNamed ("b Swapped");
        expectReport ("PRESET NOT LOADED");
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("browser-not-loaded-one-ok-") + size.name);
        escape();
        EXPECT_FALSE (overlay().isVisible()) << "Escape left it";
        for (auto* elsewhere : { (juce::Component*) &browser().presetTable, (juce::Component*) browser().notesField.getEditor() })
        {
            clickRowNamed ("b Swapped");
            ASSERT_TRUE (overlay().isVisible());
            elsewhere->grabKeyboardFocus();
            escape();
            EXPECT_FALSE (overlay().isVisible()) << "Escape from the table or a detail field left it";
        }

        // Values that are not numbers: refused, the sound and the file as they were.
        clickRowNamed ("d Letters");
        expectReport ("PRESET NOT LOADED");
        EXPECT_TRUE (reasonShown (overlay()).contains ("not a number"));
        EXPECT_NEAR (marker(), 0.2f, 1.0e-3f);
        EXPECT_EQ (browser().nameLabel.getText(), "a Anchor");
        EXPECT_EQ (letters.loadFileAsString(), lettersText);

        // The next preset that loads: the report goes, and so does the bar's note.
        clickRowNamed ("c Good");
        EXPECT_NEAR (marker(), 0.5f, 1.0e-3f);
        EXPECT_FALSE (overlay().isVisible()) << "a preset loaded since, and it still names the one that failed";
        EXPECT_FALSE (bar().isShowingLoadFailure()) << "the bar, under the browser, still says NOT LOADED";
        EXPECT_EQ (bar().presetBox.getText(), "c Good");

        // Closing the browser: the next opening shows no old report.
        clickRowNamed ("b Swapped");
        ASSERT_TRUE (overlay().isVisible());
        press (browser().closeButton);
        press (bar().patchesButton);
        ASSERT_TRUE (browser().isShowing());
        EXPECT_FALSE (overlay().isVisible()) << "a stale report";

        // Its OK.
        clickRowNamed ("b Swapped");
        press (overlay().okButton);
        EXPECT_FALSE (overlay().isVisible());

        // A save under a name that is a folder: the same.
        press (browser().saveAsButton);
        dialog.answer (mainFolder().getChildFile ("Taken"));
        runMessages (10);
        expectReport ("PRESET NOT SAVED");
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("browser-not-saved-one-ok-") + size.name);
        escape();
        EXPECT_FALSE (overlay().isVisible()) << "Escape left it";
        EXPECT_TRUE (mainFolder().getChildFile ("Taken.qv").isDirectory());

        press (browser().closeButton);
    }
}

TEST_F (PresetMessagesOnDesktop, AfterAFailedArrowStepASaveLeavesTheArrowsWhereTheyStand)
{
    saveMain ("a Anchor", 0.2f);
    copyFixture ("Blocks Swapped", mainFolder().getChildFile ("b Swapped.qv"));
    saveMain ("c Good", 0.5f);
    saveMain ("d More", 0.6f);
    juce::MemoryBlock swapped;
    ASSERT_TRUE (mainFolder().getChildFile ("b Swapped.qv").loadFileAsData (swapped));
    guitest::ScopedDesktopWindow window (*editor, { 10, 10 });

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.name);
        show (size);
        bar().refreshPresetList();
        bar().presetBox.setSelectedId (1, juce::sendNotificationSync);
        runMessages (10);
        ASSERT_EQ (mainManager().getPresetName(), "a Anchor");
        ReportedFailures reported (bar());

        // Each step, then a SAVE, as a musician auditions: the arrows go on
        // from the preset that failed, never back onto it.
        struct Step { juce::Button* arrow; const char* playing; float sound; bool fails; };
        const Step steps[] {
            { &bar().rightButton, "a Anchor", 0.2f, true },
            { &bar().rightButton, "c Good", 0.5f, false },
            { &bar().rightButton, "d More", 0.6f, false },
            { &bar().leftButton, "c Good", 0.5f, false },
            { &bar().leftButton, "c Good", 0.5f, true },
            { &bar().leftButton, "a Anchor", 0.2f, false },
        };
        int failures = 0;
        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.playing);
            press (*step.arrow);
            // (a step that fails leaves the name as it was: the wait is for all the step does)
            runMessagesUntil ([&]
            {
                return mainManager().getPresetName() == step.playing && bar().isShowingLoadFailure() == step.fails
                       && reported.count == failures + (step.fails ? 1 : 0);
            });
            EXPECT_EQ (mainManager().getPresetName(), step.playing);
            EXPECT_NEAR (marker(), step.sound, 1.0e-3f);
            EXPECT_EQ (bar().isShowingLoadFailure(), step.fails);
            failures += step.fails ? 1 : 0;
            EXPECT_EQ (reported.count, failures) << "one report, and its console line, for each failed step";
            if (step.fails)
                EXPECT_TRUE (consoleShows (*editor, "NOT LOADED: b Swapped"));

            press (bar().saveButton);
            runMessages (20);
            EXPECT_EQ (bar().presetBox.getText(), step.playing);
        }

        juce::MemoryBlock now;
        ASSERT_TRUE (mainFolder().getChildFile ("b Swapped.qv").loadFileAsData (now));
        EXPECT_TRUE (now == swapped);
    }
}

TEST_F (PresetMessagesOnDesktop, AVariationThatDoesNotLoadSaysSoInTheWindowAtItsButtonsHeightAndInTheConsole)
{
    saveVariation ("a Wide", 0.2f);
    saveVariation ("c Tight", 0.7f);
    // A variation whose value is not a number.
    const auto broken = varFolder().getChildFile ("b Broken.qvv");
    {
        auto root = juce::parseXML (varFolder().getChildFile ("a Wide.qvv"));
        root->getChildElement (0)->getChildByAttribute ("id", "V1CUTOFF")->setAttribute ("value", "nan");
        ASSERT_TRUE (broken.replaceWithText (root->toString()));
    }
    const auto brokenText = broken.loadFileAsString();
    ASSERT_TRUE (varFolder().getChildFile ("Taken.qvv").createDirectory());
    guitest::ScopedDesktopWindow window (*editor, { 10, 10 });
    auto& varBar = editor->voiceVarWindow.presetBar;
    DialogStandIn dialog (varBar.fileChooser);

    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.name);
        show (size);
        press (editor->rightSection.voiceVarianceButton);
        ASSERT_TRUE (varBar.isShowing());
        varBar.refreshPresetList();
        varBar.presetBox.setSelectedId (1, juce::sendNotificationSync);
        runMessages (10);
        ASSERT_NEAR (varMarker(), 0.2f, 1.0e-3f);
        ReportedFailures reported (varBar);

        // The window's arrow.
        press (varBar.rightButton);
        EXPECT_TRUE (runMessagesUntil ([&] { return varBar.isShowingLoadFailure(); }));
        EXPECT_NEAR (varMarker(), 0.2f, 1.0e-3f) << "the sound did not change";
        EXPECT_EQ (varBar.presetBox.getText(), "a Wide");
        EXPECT_EQ (reported.count, 1);
        EXPECT_TRUE (consoleShows (*editor, "NOT LOADED: b Broken")) << "the console says so";

        // Between SAVE VAR and OPEN VAR, as high as their texts.
        const auto& note = varBar.loadFailureNote;
        EXPECT_GE (note.getX(), varBar.saveAsButton.getRight());
        EXPECT_LE (note.getRight(), varBar.patchesButton.getX());
        const auto picture = guitest::snapshot (varBar);
        const auto noteInk = inkHeight (picture, note.getBounds().reduced (2), isRed);
        const auto buttonInk = juce::jmax (inkHeight (picture, varBar.saveAsButton.getBounds(), isCyan),
                                           inkHeight (picture, varBar.patchesButton.getBounds(), isCyan));
        std::printf ("[ figures  ] %s size: NOT LOADED %d px high, SAVE VAR / OPEN VAR %d px\n", size.name, noteInk, buttonInk);
        EXPECT_GE (noteInk, buttonInk - 1) << "NOT LOADED reads smaller than the buttons beside it";
        EXPECT_LE (noteInk, buttonInk + 1);
        guitest::saveScreenshot (picture, juce::String ("variation-bar-not-loaded-") + size.name);
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("voice-variance-not-loaded-") + size.name);

        // The arrows step on from it.
        press (varBar.rightButton);
        EXPECT_TRUE (runMessagesUntil ([&] { return varManager().getPresetName() == "c Tight"; }));
        EXPECT_NEAR (varMarker(), 0.7f, 1.0e-3f);
        EXPECT_FALSE (varBar.isShowingLoadFailure());

        // The list and OPEN VAR say so the same way.
        varBar.refreshPresetList();
        varBar.presetBox.setSelectedId (2, juce::sendNotificationSync);
        runMessages (10);
        EXPECT_TRUE (varBar.isShowingLoadFailure());
        EXPECT_EQ (reported.count, 2);
        EXPECT_TRUE (consoleShows (*editor, "NOT LOADED: b Broken"));
        press (varBar.patchesButton);
        dialog.answer (broken);
        runMessages (10);
        EXPECT_TRUE (varBar.isShowingLoadFailure());
        EXPECT_EQ (reported.count, 3);
        EXPECT_TRUE (consoleShows (*editor, "NOT LOADED: b Broken"));
        EXPECT_NEAR (varMarker(), 0.7f, 1.0e-3f);
        EXPECT_EQ (broken.loadFileAsString(), brokenText) << "the file is untouched";

        // SAVE VAR under a name that is a folder: the editor's report, one
        // OK, over the window; Escape dismisses it.
        press (varBar.saveAsButton);
        dialog.answer (varFolder().getChildFile ("Taken"));
        runMessages (10);
        auto& report = editor->alertWindow;
        EXPECT_TRUE (report.isShowing());
        EXPECT_EQ (report.getMessage(), AlertWindowComponent::Message::saveFailure);
        EXPECT_FALSE (report.cancelButton.isVisible());
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("voice-variance-not-saved-") + size.name);
        escape();
        EXPECT_FALSE (report.isVisible()) << "Escape left it";
        EXPECT_TRUE (varFolder().getChildFile ("Taken.qvv").isDirectory());

        press (editor->voiceVarWindow.closeButton);
    }
}

TEST_F (PresetMessagesOnDesktop, EveryReasonReadsWholeWithALongNameAtEverySize)
{
    // A file whose setting is not a number, under a name of 60 characters,
    // chosen in the browser; then every reason a preset is not loaded or
    // not saved, naming it, in the browser's panel and in the editor's
    // (a bar's save), at the smallest, the default and the largest size.
    // Each panel's reasons are also drawn side by side, for a person to look at.
    const juce::String name ("e0 bad abc, the long way round: strings, pads and slow swell");
    ASSERT_EQ (name.length(), 60);
    copyFixture ("Not A Number", mainFolder().getChildFile (name + ".qv"));
    saveMain ("a Anchor", 0.2f);
    guitest::ScopedDesktopWindow window (*editor, { 10, 10 });
    const auto* limits = editor->getConstrainer();
    const Size largest { "largest", limits->getMaximumWidth(), limits->getMaximumHeight() };

    struct Reason { PresetStatus status; bool load; };
    std::vector<Reason> reasons;
    for (auto status = (int) PresetStatus::emptyName; status <= (int) PresetStatus::notANumber; ++status)
        for (const bool load : { true, false })
            reasons.push_back ({ (PresetStatus) status, load });

    for (const auto& size : { sizes[1], sizes[0], largest })
    {
        SCOPED_TRACE (size.name);
        show (size);
        press (bar().patchesButton);
        ASSERT_TRUE (browser().isShowing());
        clickRowNamed ("a Anchor");
        clickRowNamed (name);
        expectReport ("PRESET NOT LOADED");
        const auto kept = expectReasonReadsWhole (overlay(), PresetStatus::notANumber, name);
        std::printf ("[ figures  ] %s size (%d x %d): the browser's panel %d px wide, \"%s\" on %d line(s), %d of the name's 60 characters\n",
                     size.name, editor->getWidth(), editor->getHeight(), overlay().getWidth(), reasonShown (overlay()).toRawUTF8(),
                     (int) reasonLines (overlay()).size(), kept);
        EXPECT_NEAR (marker(), 0.2f, 1.0e-3f) << "the sound changed";
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("browser-not-loaded-long-name-") + size.name);
        escape();

        for (auto* panel : { &overlay(), &editor->alertWindow })
        {
            std::vector<juce::Image> pictures;
            int fewestKept = name.length();
            for (const auto& reason : reasons)
            {
                SCOPED_TRACE (describePresetStatus (reason.status, name) + (reason.load ? " (load)" : " (save)"));
                if (reason.load)
                    panel->showLoadFailure (reason.status, name);
                else
                    panel->showSaveFailure (reason.status, name);
                fewestKept = juce::jmin (fewestKept, expectReasonReadsWhole (*panel, reason.status, name));
                // (each sentence once, under the title of the kind it comes with)
                if (reason.load != (reason.status == PresetStatus::writeFailed || reason.status == PresetStatus::invalidName
                                    || reason.status == PresetStatus::folderUnavailable || reason.status == PresetStatus::nameTooLong
                                    || reason.status == PresetStatus::readOnlyFolder))
                    pictures.push_back (guitest::snapshot (*panel));
            }
            panel->setVisible (false);
            const juce::String which (panel == &overlay() ? "browser" : "editor");
            std::printf ("[ figures  ] %s size, the %s's panel: every reason whole, at least %d of the name's 60 characters\n",
                         size.name, which.toRawUTF8(), fewestKept);
            guitest::saveScreenshot (sheetOf (pictures, 2), "preset-reasons-" + which + "-" + size.name);
        }
        press (browser().closeButton);
    }
}
