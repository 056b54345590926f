#include "gui/editor/EditorTestSupport.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"
#include "presets/PresetFixtureFiles.h"

#include <tuple>

// A preset the loader refuses, stepped onto with the main bar's arrows or a
// click on its row in the browser: the sound stays, the bar, the browser's
// row and its PATCH field keep naming what plays, the bar and the console say
// it did not load, and neither SAVE writes over its file. SAVE re-saves the
// preset playing, or opens the dialog when nothing plays from a file. A preset
// that loads with notes longer than the browser shows keeps them whole.

namespace
{
using presetviewtest::DialogStandIn;

struct Fixture
{
    const char* what;
    const char* name;        // its file in the fixture folder, and its preset name
    bool loads;
    bool listed;             // the library lists the file as it is
};

const Fixture fixtures[] = {
    { "blocks in the other order", "Blocks Swapped", false, true },
    { "bad values", "Bad Values", false, false },
    { "values that are not numbers", "Not A Number", false, true },
    { "wrong root", "Wrong Root", false, true },
    { "nul bytes", "Nul Bytes", false, false },
    { "notes past 65,536 characters", "Long Notes", true, true },
};

enum class Route { barArrow, browserRow };
enum class Start { nothingLoaded, presetLoaded };

// A preset the library lists, under the name of a file that is damaged after
// the library was read: its row stays until the next scan.
const juce::String listedStandIn = "<Preset><Parameters/><ModMatrix/><VoiceVarParams/><PatchInfo typeID=\"PAD\"/></Preset>";

// The output gain a main preset file stores.
float storedMarker (const juce::File& file)
{
    const auto root = juce::parseXML (file);
    if (root == nullptr || root->getChildElement (0) == nullptr)
        return -1.0f;
    if (auto* param = root->getChildElement (0)->getChildByAttribute ("id", "OUTGAIN"))
        return (float) param->getDoubleAttribute ("value");
    return -1.0f;
}

juce::String highlightedName (PresetsWindow& browser)
{
    const auto row = browser.presetTable.model->selectedRow;
    return juce::isPositiveAndBelow (row, (int) browser.presets.size()) ? browser.presets[(size_t) row].name : juce::String();
}

int rowOf (PresetsWindow& browser, const juce::String& name)
{
    for (size_t row = 0; row < browser.presets.size(); ++row)
        if (browser.presets[row].name == name)
            return (int) row;
    return -1;
}

// A click on the row of that name, as the browser lists it once refreshed.
void clickRowNamed (PresetsWindow& browser, const juce::String& name)
{
    browser.refreshPresets();
    const auto row = rowOf (browser, name);
    ASSERT_GE (row, 0) << name << " is not listed";
    presetviewtest::clickRow (browser, row);
}

class UnloadablePresetTest : public editortest::EditorFixture,
                             public ::testing::WithParamInterface<std::tuple<Route, int, Start>>
{
protected:
    PresetComponent& bar() { return editor->rightSection.mainPresetBar; }
    PresetsWindow& browser() { return editor->presetsWindow; }
    juce::String consoleText() { return editor->rightSection.console->getReadOut().getText(); }

    void openBrowser()
    {
        if (! browser().isVisible())
            guitest::click (bar().patchesButton);
        ASSERT_TRUE (browser().isVisible());
    }

    // Chooses a preset as the route does: the bar's list or the browser's row.
    void choose (Route route, const juce::String& name)
    {
        if (route == Route::barArrow)
        {
            bar().refreshPresetList();
            bar().presetBox.setSelectedId (0, juce::dontSendNotification);
            bar().presetBox.setSelectedId (1, juce::sendNotificationSync);
            ASSERT_EQ (bar().presetBox.getText(), name);
        }
        else
        {
            openBrowser();
            clickRowNamed (browser(), name);
        }
        runMessages (20);
    }
};

TEST_P (UnloadablePresetTest, SaveNeverWritesOverItAndEveryViewNamesWhatPlays)
{
    const auto [route, index, start] = GetParam();
    const auto& fixture = fixtures[index];
    const juce::String name (fixture.name);
    const auto source = presettest::unloadablePresetFixture (name);
    ASSERT_TRUE (source.existsAsFile()) << source.getFullPathName();
    const auto file = mainFolder().getChildFile (name + ".qv");
    const auto anchor = mainFolder().getChildFile ("Anchor.qv");

    DialogStandIn barDialog (bar().fileChooser), browserDialog (browser().fileChooser);

    // "Anchor" sorts first: the right arrow steps from it onto the fixture,
    // or from nothing selected onto the fixture when it is alone.
    juce::String playing;
    if (start == Start::presetLoaded)
    {
        saveMain ("Anchor", 0.2f);
        setMarker (0.3f);
        choose (route, "Anchor");
        ASSERT_NEAR (marker(), 0.2f, 1.0e-3f);
        playing = "Anchor";
    }
    const auto soundBefore = marker();

    if (route == Route::browserRow && ! fixture.listed)
    {
        ASSERT_TRUE (file.replaceWithText (listedStandIn));
        openBrowser();
        browser().refreshPresets();
    }
    ASSERT_TRUE (source.copyFileTo (file));
    juce::MemoryBlock original;
    ASSERT_TRUE (file.loadFileAsData (original));

    // The step.
    if (route == Route::barArrow)
    {
        bar().refreshPresetList();
        guitest::click (bar().rightButton);
    }
    else
    {
        openBrowser();
        clickRowNamed (browser(), name);
    }
    runMessages (50);

    if (fixture.loads)
    {
        EXPECT_NEAR (marker(), 0.9f, 1.0e-3f) << "the file's sound";
        playing = name;
        EXPECT_FALSE (bar().isShowingLoadFailure());
        EXPECT_FALSE (consoleText().contains ("NOT LOADED"));
    }
    else
    {
        EXPECT_NEAR (marker(), soundBefore, 1.0e-3f) << "the sound did not change";
        EXPECT_TRUE (bar().isShowingLoadFailure()) << "the bar says so";
        EXPECT_TRUE (consoleText().contains ("NOT LOADED: " + name)) << consoleText();
        if (route == Route::browserRow)
        {
            EXPECT_TRUE (browser().alertOverlay.isVisible()) << "the browser says so where it was clicked";
            EXPECT_EQ (browser().alertOverlay.directoryTitleLabel.getText(), "PRESET NOT LOADED");
        }
    }

    // Every view names what plays.
    EXPECT_EQ (bar().presetBox.getText(), playing) << "the bar";
    openBrowser();
    EXPECT_EQ (browser().nameLabel.getText(), playing) << "the PATCH field";
    EXPECT_EQ (highlightedName (browser()), playing) << "the highlighted row";
    if (fixture.loads)
    {
        // The notes field shows their beginning; an edit there would save the cut.
        ASSERT_NE (browser().notesField.getEditor(), nullptr);
        EXPECT_EQ (browser().notesField.getEditor()->getText(),
                   PresetData::readFromFile (source, PresetData::Texts::whole)->notes.substring (0, PresetDetailField::shownBeginning));
        EXPECT_TRUE (browser().notesField.getEditor()->isReadOnly());
        EXPECT_FALSE (browser().authorField.getEditor()->isReadOnly());
    }

    // A tweak, then each SAVE.
    setMarker (0.6f);
    const juce::String notes = fixture.loads
        ? PresetData::readFromFile (source, PresetData::Texts::whole)->notes : juce::String();
    const std::pair<const char*, std::pair<juce::Button*, DialogStandIn*>> saves[] {
        { "the bar's SAVE", { &bar().saveButton, &barDialog } },
        { "the browser's SAVE", { &browser().saveButton, &browserDialog } },
    };
    for (const auto& [what, save] : saves)
    {
        SCOPED_TRACE (what);
        const auto [button, dialog] = save;
        const auto dialogsBefore = dialog->state->opened;
        guitest::click (*button);
        runMessages (20);

        if (fixture.loads)
        {
            EXPECT_EQ (dialog->state->opened, dialogsBefore) << "it re-saves the preset playing";
            EXPECT_NEAR (storedMarker (file), 0.6f, 1.0e-3f) << "with the tweak";
            const auto saved = PresetData::readFromFile (file, PresetData::Texts::whole);
            ASSERT_TRUE (saved.has_value());
            EXPECT_EQ (saved->notes.length(), notes.length()) << "its notes whole";
            EXPECT_EQ (saved->notes, notes);
            continue;
        }

        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now));
        EXPECT_TRUE (now == original) << "the preset that did not load is byte for byte as it was";

        if (start == Start::presetLoaded)
        {
            EXPECT_EQ (dialog->state->opened, dialogsBefore) << "it re-saves the preset playing";
            EXPECT_NEAR (storedMarker (anchor), 0.6f, 1.0e-3f) << "the tweak went into the preset playing";
        }
        else
        {
            EXPECT_EQ (dialog->state->opened, dialogsBefore + 1) << "nothing plays from a file: the dialog opens";
            if (dialog->isOpen())
                dialog->answer ({});
            EXPECT_EQ (mainManager().findPresetFiles().size(), 1) << "nothing else was written";
        }
        runMessages (20);
    }
}

std::string caseName (const ::testing::TestParamInfo<std::tuple<Route, int, Start>>& info)
{
    const auto [route, index, start] = info.param;
    auto name = juce::String (route == Route::barArrow ? "BarArrow_" : "BrowserRow_")
              + juce::String (fixtures[index].name).removeCharacters (" ")
              + (start == Start::presetLoaded ? "_FromAPreset" : "_FromNothing");
    return name.toStdString();
}

INSTANTIATE_TEST_SUITE_P (RoutesAndFiles, UnloadablePresetTest,
                          ::testing::Combine (::testing::Values (Route::barArrow, Route::browserRow),
                                              ::testing::Range (0, (int) std::size (fixtures)),
                                              ::testing::Values (Start::nothingLoaded, Start::presetLoaded)),
                          caseName);
} // namespace

// The same in a real window, as a user's mouse steps: at the editor's default
// and smallest size the bar keeps the name of what plays and shows the note
// in the accent red, framed, at the height of its buttons' text; the browser,
// laid over the bar, shows its message over the table.
class UnloadablePresetOnDesktop : public editortest::EditorFixture
{
};

TEST_F (UnloadablePresetOnDesktop, TheBarAndTheBrowserSaySoAtTheDefaultAndTheSmallestSize)
{
    saveMain ("Anchor", 0.2f);
    for (const auto* name : { "Nul Bytes", "Wrong Root" })
        ASSERT_TRUE (presettest::unloadablePresetFixture (name).copyFileTo (mainFolder().getChildFile (juce::String (name) + ".qv")));
    guitest::ScopedDesktopWindow window (*editor, { 10, 10 });
    auto& bar = editor->rightSection.mainPresetBar;

    struct Size { const char* name; int width, height; };
    for (const auto& size : { Size { "default", 1173, 700 }, Size { "minimum", 600, 356 } })
    {
        SCOPED_TRACE (size.name);
        editor->setSize (size.width, size.height);
        runMessages (50);
        bar.refreshPresetList();
        bar.presetBox.setSelectedId (1, juce::sendNotificationSync);
        runMessages (20);
        ASSERT_EQ (bar.presetBox.getText(), "Anchor");
        ASSERT_FALSE (bar.isShowingLoadFailure());

        const auto arrow = bar.rightButton.getLocalBounds().getCentre();
        editortest::sendMouse (bar.rightButton, arrow, knobtest::leftButton);
        editortest::sendMouse (bar.rightButton, arrow, {});
        runMessagesUntil ([&] { return bar.isShowingLoadFailure(); });

        EXPECT_EQ (bar.presetBox.getText(), "Anchor");
        EXPECT_NEAR (marker(), 0.2f, 1.0e-3f);
        ASSERT_TRUE (bar.isShowingLoadFailure());
        EXPECT_TRUE (runMessagesUntil ([&]
        {
            return editor->rightSection.console->getReadOut().getText().contains ("NOT LOADED: Nul Bytes");
        }));

        // Between SAVE and PATCHES, clear of both, its text at theirs.
        const auto& note = bar.loadFailureNote;
        EXPECT_GE (note.getX(), bar.saveButton.getRight());
        EXPECT_LE (note.getRight(), bar.patchesButton.getX());
        // Drawn at the buttons' text height (the look narrows a text a little
        // before it sets it smaller), clear of its frame.
        const auto fontHeight = 2.0f * EditorContext::scaleOf (bar).unit;
        const auto textArea = embeddedLabelBorder (const_cast<juce::Label&> (note), fontHeight).subtractedFrom (note.getLocalBounds());
        EXPECT_GE (textArea.getX(), 2);
        EXPECT_LE (getCustomFont (fontHeight, 0.1f).getStringWidthFloat (note.getText()) * FittedText::minimumHorizontalScale,
                   (float) textArea.getWidth()) << "it reads at its neighbours' height";

        const auto picture = guitest::snapshot (bar);
        const auto red = guitest::countPixels (picture, note.getBounds(), [] (juce::Colour c)
        {
            return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90 && c.getAlpha() > 128;
        });
        EXPECT_GT (red, note.getHeight()) << "the note is drawn in red";
        guitest::saveScreenshot (picture, juce::String ("preset-bar-not-loaded-") + size.name);
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("editor-preset-not-loaded-") + size.name);

        // The browser, which covers the bar, says so over its table.
        auto& browser = editor->presetsWindow;
        guitest::click (bar.patchesButton);
        ASSERT_TRUE (browser.isShowing());
        clickRowNamed (browser, "Wrong Root");
        runMessages (50);
        EXPECT_TRUE (browser.alertOverlay.isShowing());
        EXPECT_EQ (browser.alertOverlay.directoryTitleLabel.getText(), "PRESET NOT LOADED");
        EXPECT_EQ (browser.nameLabel.getText(), "Anchor");
        guitest::saveScreenshot (guitest::snapshot (*editor), juce::String ("browser-preset-not-loaded-") + size.name);
        guitest::click (browser.alertOverlay.okButton);
        guitest::click (browser.closeButton);
    }
}
