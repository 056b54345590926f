// The preset bar against a real processor's managers in the test's presets
// root: its list, arrows, the three variants, SAVE and the dialogs' results.

#include "PresetViewTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/presets/PresetComponent.h"

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

using presetviewtest::click;
using presetviewtest::DialogStandIn;

namespace
{

class PresetComponentTest : public presetviewtest::PresetViewFixture
{
protected:
    // A bar as its owners build it, laid out at 300 × 40.
    std::unique_ptr<PresetComponent> makeBar (PresetManager& manager, bool variation = false, bool buttons = true)
    {
        auto bar = std::make_unique<PresetComponent> (manager);
        // Both flags are set before setSize, because the resize lays the bar out and the layout
        // differs with them.
        bar->isVariation = variation;
        bar->showButtons = buttons;
        // The marker is read inside the callback, so a selection records the sound at the moment
        // of the report and not the one found later.
        bar->onPresetSelected = [this] (juce::String name) { selections.push_back ({ name, marker() }); };
        bar->setSize (300, 40);
        return bar;
    }

    static juce::StringArray itemsOf (const juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            // A combo box keeps id 0 for "nothing selected", so item ids start at 1. The tests
            // rely on this when they turn a list index into an id: index 2 is id 3.
            EXPECT_EQ (box.getItemId (i), i + 1);
            items.add (box.getItemText (i));
        }
        return items;
    }

    // Three presets told apart by their sound marker, in list order.
    void saveThree()
    {
        // The names are in alphabetical order already, so their ids are 1, 2 and 3.
        saveMain ("Alpha", 0.1f);
        saveMain ("Beta", 0.2f);
        saveMain ("Gamma", 0.3f);
    }

    struct Selection
    {
        juce::String name;
        float markerWhenReported;
    };

    // Held for the length of each test, since the pixel positions expected below hold for one
    // scale only.
    guitest::ScopedGuiScale scale { guitest::narrowEditorWidth };
    std::vector<Selection> selections;
};

// The output gain a main file stores, in the parameter's units.
double outGainIn (const juce::File& presetFile)
{
    // A missing or unparsable file gives no root element. That case, like a file without the
    // parameter, ends in -1, which no test saves as a marker, so the caller's comparison fails
    // instead of passing by chance.
    const auto root = juce::XmlDocument::parse (presetFile);
    if (root == nullptr || root->getChildElement (0) == nullptr)
        return -1.0;
    for (auto* param : root->getChildElement (0)->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "OUTGAIN")
            return param->getDoubleAttribute ("value");
    return -1.0;
}
} // namespace

TEST_F (PresetComponentTest, ListHoldsTheManagersNamesAndARefreshSelectsOnlyTheExactNameWithoutLoading)
{
    // "pad" and "Pad" are meant to be two files, so the count of 4 below needs a file system that
    // tells upper from lower case.
    for (const auto& name : { "pad", "Pad", "b10", "b2" })
        saveMain (name, 0.5f);
    setMarker (0.9f);

    struct Case { const char* current; bool listed; };
    const Case cases[] { { "Pad", true }, { "pad", true }, { "PAD", false }, { "Gone", false }, { "", false } };

    auto bar = makeBar (mainManager());
    const auto items = itemsOf (bar->presetBox);
    ASSERT_EQ (items.size(), 4);
    // The number in a name is compared by value; letter by letter "b10" would come first. The
    // order of "pad" and "Pad" is left open, and the cases below look their places up.
    EXPECT_EQ (items[0], "b2");
    EXPECT_EQ (items[1], "b10");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        mainManager().setPresetName (c.current);
        bar->refreshPresetList();
        // indexOf respects case, so "Pad" and "pad" expect different ids, while "PAD" matches
        // neither and expects 0.
        EXPECT_EQ (bar->presetBox.getSelectedId(), c.listed ? items.indexOf (c.current) + 1 : 0);
        EXPECT_EQ (bar->presetBox.getText(), c.listed ? c.current : "");
        EXPECT_EQ (bar->presetBox.getNumItems(), 4) << "a refresh rebuilds the list, it does not add to it";
    }

    // A notification could still be waiting in the message queue. Without this run the check for
    // no selections would pass before it had a chance to arrive.
    runMessages (30);
    EXPECT_TRUE (selections.empty()) << "a refresh never notifies";
    EXPECT_FLOAT_EQ (marker(), 0.9f) << "nor loads";
}

TEST_F (PresetComponentTest, ArrowsStepThroughTheListWithoutWrappingAndEachStepLoadsBeforeReporting)
{
    saveThree();
    // An empty name matches no item, so the bar starts with nothing selected whatever the saves
    // above left as the current name.
    mainManager().setPresetName ("");
    setMarker (0.9f);
    auto bar = makeBar (mainManager());
    ASSERT_EQ (bar->presetBox.getSelectedId(), 0);

    // A null loaded marks a step that must neither load nor report; its markerAfter is then the
    // value of the step before.
    struct Step { juce::Button* arrow; int idAfter; const char* loaded; float markerAfter; };
    const Step steps[] {
        { &bar->leftButton, 0, nullptr, 0.9f },      // nothing selected: the left arrow does nothing
        { &bar->rightButton, 1, "Alpha", 0.1f },     // the right one loads the first preset
        { &bar->leftButton, 1, nullptr, 0.1f },      // no wrap at the start
        { &bar->rightButton, 2, "Beta", 0.2f },
        { &bar->rightButton, 3, "Gamma", 0.3f },
        { &bar->rightButton, 3, nullptr, 0.3f },     // no wrap at the end
        { &bar->leftButton, 2, "Beta", 0.2f },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.arrow == &bar->leftButton ? "left to " : "right to ") + juce::String (step.idAfter));
        // Cleared for each step, so the count of exactly one below also catches a step that loads
        // or reports twice.
        selections.clear();
        click (*step.arrow);
        runMessages (30);

        EXPECT_EQ (bar->presetBox.getSelectedId(), step.idAfter);
        EXPECT_FLOAT_EQ (marker(), step.markerAfter);
        if (step.loaded == nullptr)
        {
            EXPECT_TRUE (selections.empty());
            continue;
        }
        ASSERT_EQ (selections.size(), 1u);
        EXPECT_EQ (selections[0].name, step.loaded);
        EXPECT_FLOAT_EQ (selections[0].markerWhenReported, step.markerAfter) << "the preset is loaded before it is reported";
    }
}

// A preset that does not load is stepped over, not stood on: the bar goes on
// naming what plays and says so, and the next step goes on from the preset
// that failed (stepping from what plays would only try it again).
TEST_F (PresetComponentTest, ArrowsStepPastAPresetThatDoesNotLoadWhileTheBarNamesWhatPlays)
{
    // The file added next is well-formed XML with the wrong content, so loading it ends in
    // wrongKind. Its name sorts between Beta and Gamma, which makes it item 3 of 4.
    saveThree();
    ASSERT_TRUE (mainFolder().getChildFile ("Broken.qv").replaceWithText ("<Patch/>"));
    ASSERT_EQ (mainManager().loadPreset ("Alpha"), PresetStatus::ok);
    auto bar = makeBar (mainManager());
    std::vector<std::pair<PresetStatus, juce::String>> failures;
    bar->onLoadFailed = [&] (PresetStatus status, juce::String name) { failures.push_back ({ status, name }); };
    ASSERT_EQ (itemsOf (bar->presetBox).joinIntoString (","), "Alpha,Beta,Broken,Gamma");

    struct Step { juce::Button* arrow; const char* shown; bool failed; float markerAfter; };
    // After a failure the place in the list and the shown name differ: the place is item 3,
    // Broken, while the box shows Beta, item 2. A step right then reaches item 4, Gamma. In the
    // last row a step left reaches item 2, which the box shows already, so the bar has to load it
    // although the shown name does not change.
    const Step steps[] {
        { &bar->rightButton, "Beta", false, 0.2f },
        { &bar->rightButton, "Beta", true, 0.2f },     // Broken: Beta still plays
        { &bar->rightButton, "Gamma", false, 0.3f },   // on from Broken
        { &bar->leftButton, "Gamma", true, 0.3f },
        { &bar->leftButton, "Beta", false, 0.2f },
        { &bar->rightButton, "Beta", true, 0.2f },
        { &bar->leftButton, "Beta", false, 0.2f },     // back onto the preset playing: loaded again
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.arrow == &bar->leftButton ? "left to " : "right to ") + step.shown);
        failures.clear();
        setMarker (0.9f);   // a tweak, which only a load replaces
        click (*step.arrow);
        runMessages (30);

        EXPECT_EQ (bar->presetBox.getText(), step.shown);
        EXPECT_EQ (bar->isShowingLoadFailure(), step.failed);
        // A failed load must leave the tweak of 0.9 alone, and a successful one must replace it
        // even when the same preset is loaded again.
        EXPECT_FLOAT_EQ (marker(), step.failed ? 0.9f : step.markerAfter);
        ASSERT_EQ (failures.size(), step.failed ? 1u : 0u);
        if (step.failed)
        {
            EXPECT_EQ (failures[0].first, PresetStatus::wrongKind);
            EXPECT_EQ (failures[0].second, "Broken");
        }
    }

    // A bar without buttons has no room for the note; a refresh takes it away.
    auto listOnly = makeBar (mainManager(), false, false);
    // Item 3 is Broken. The synchronous notification means the attempt is over when the call
    // returns, so no messages have to run before the checks.
    listOnly->presetBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FALSE (listOnly->isShowingLoadFailure());
    EXPECT_EQ (listOnly->presetBox.getText(), "Beta");
    // The note is put up directly here, without a failed load, to test only that a refresh removes
    // it.
    bar->showLoadFailure();
    bar->refreshPresetList();
    EXPECT_FALSE (bar->isShowingLoadFailure());
}

TEST_F (PresetComponentTest, AnEmptyFolderShowsItsPlaceholderAndTheArrowsDoNothing)
{
    // Nothing has been saved in this test, so both managers start with an empty list.
    for (const bool variation : { false, true })
    {
        SCOPED_TRACE (variation ? "variation bar" : "main bar");
        auto bar = makeBar (variation ? varManager() : mainManager(), variation);
        EXPECT_EQ (bar->presetBox.getNumItems(), 0);
        EXPECT_EQ (bar->presetBox.getTextWhenNothingSelected(), variation ? "VAR PRESET" : "PRESET");

        click (bar->rightButton);
        click (bar->leftButton);
        runMessages (20);
        EXPECT_EQ (bar->presetBox.getSelectedId(), 0);
        EXPECT_TRUE (selections.empty());
    }
}

TEST_F (PresetComponentTest, ANameShownByAnOwnerLoadsOnlyWhenItIsAListedPresetNotYetSelected)
{
    saveThree();
    mainManager().setPresetName ("Alpha");
    setMarker (0.9f);
    auto bar = makeBar (mainManager());

    // A combo box turns a text equal to one of its items into a selection of that item. Alpha is
    // selected already, so no change is sent and nothing loads.
    bar->presetBox.setText ("Alpha", juce::sendNotificationAsync);
    runMessages (30);
    EXPECT_TRUE (selections.empty()) << "already selected";

    // This text matches no item, so the box does send a change, but with id 0. The bar has to
    // ignore that id and leave the text standing.
    bar->presetBox.setText ("Nothing Like It", juce::sendNotificationAsync);
    runMessages (30);
    EXPECT_EQ (bar->presetBox.getText(), "Nothing Like It");
    EXPECT_EQ (bar->presetBox.getSelectedId(), 0);
    EXPECT_TRUE (selections.empty());
    EXPECT_FLOAT_EQ (marker(), 0.9f);

    // From id 0 this selects item 3, a real change, which arrives as a message and loads the
    // preset.
    bar->presetBox.setText ("Gamma", juce::sendNotificationAsync);
    ASSERT_TRUE (runMessagesUntil ([this] { return ! selections.empty(); }));
    EXPECT_EQ (selections[0].name, "Gamma");
    EXPECT_FLOAT_EQ (marker(), 0.3f);
}

TEST_F (PresetComponentTest, TheThreeVariantsLayOutTheirOwnButtonsAndLeaveTheOthersUnreachable)
{
    // 300 × 40 at unit 5.5: half height 20, arrows 10 square, the list from x 36.
    struct Case
    {
        const char* what;
        bool variation, buttons;
        juce::Rectangle<int> save, saveAs, patches, left, right, list;
        const char* saveAsText;
        const char* patchesText;
    };
    // An empty rectangle stands for a button that is not placed. The widths are whole units cut
    // down to pixels: 5 units are 27.5 and give 27, 8 give 44, 10 give 55. PATCHES ends at the
    // right edge, so its x is 300 - 44 = 256, or 300 - 55 = 245 for the variation bar. The bar
    // without buttons keeps the main bar's button texts although its variation flag is set.
    const Case cases[] {
        { "main", false, true, { 0, 20, 27, 20 }, {}, { 256, 20, 44, 20 }, { 5, 5, 10, 10 }, { 20, 5, 10, 10 },
          { 36, 0, 263, 20 }, "SAVE AS", "PATCHES" },
        { "variation", true, true, {}, { 0, 20, 55, 20 }, { 245, 20, 55, 20 }, { 5, 5, 10, 10 }, { 20, 5, 10, 10 },
          { 36, 0, 263, 20 }, "SAVE VAR", "OPEN VAR" },
        { "list only", true, false, {}, {}, {}, {}, {}, { 0, 0, 300, 40 }, "SAVE AS", "PATCHES" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bar = makeBar (c.variation ? varManager() : mainManager(), c.variation, c.buttons);
        // A new component is invisible, and getComponentAt finds nothing in an invisible one, so
        // without this line no button would be reached.
        bar->setVisible (true);
        EXPECT_EQ (bar->saveButton.getBounds(), c.save);
        EXPECT_EQ (bar->saveAsButton.getBounds(), c.saveAs);
        EXPECT_EQ (bar->patchesButton.getBounds(), c.patches);
        EXPECT_EQ (bar->leftButton.getBounds(), c.left);
        EXPECT_EQ (bar->rightButton.getBounds(), c.right);
        EXPECT_EQ (bar->presetBox.getBounds(), c.list);
        EXPECT_EQ (bar->saveAsButton.getButtonText(), c.saveAsText);
        EXPECT_EQ (bar->patchesButton.getButtonText(), c.patchesText);

        // The buttons a click can reach are exactly the placed ones.
        std::set<juce::Component*> reached, placed;
        // Each pixel is probed, not only the middle of each button, so a button that sticks out
        // somewhere unexpected is found as well.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x)
                if (auto* hit = dynamic_cast<juce::Button*> (bar->getComponentAt (x, y)))
                    reached.insert (hit);
        for (juce::Button* button : { (juce::Button*) &bar->saveButton, (juce::Button*) &bar->saveAsButton,
                                      (juce::Button*) &bar->patchesButton, (juce::Button*) &bar->leftButton,
                                      (juce::Button*) &bar->rightButton })
            if (! button->getBounds().isEmpty())
                placed.insert (button);
        // Comparing the sets catches both errors: a placed button that another component covers,
        // and an unplaced one that still takes clicks.
        EXPECT_EQ (reached, placed);
    }
}

TEST_F (PresetComponentTest, ArrowsAreWhiteTenByTenTrianglesPointingOutwards)
{
    guitest::ScopedEditorLook look;
    auto bar = makeBar (mainManager());

    const auto left = guitest::snapshot (bar->leftButton);
    const auto right = guitest::snapshot (bar->rightButton);
    ASSERT_EQ (left.getBounds(), juce::Rectangle<int> (10, 10));

    // Pixels on the slanted edges are only partly covered and fall below these limits. That is why
    // the count expected below is about 40 and not 50, the half of 10 × 10.
    const auto white = [] (juce::Colour c) { return c.getAlpha() > 0xe0 && c.getRed() > 0xf0 && c.getBlue() > 0xf0; };
    EXPECT_TRUE (guitest::pixelNear (left, 8, 5, juce::Colours::white));     // the left arrow's wide end is at the right
    EXPECT_TRUE (guitest::pixelNear (left, 1, 1, juce::Colours::transparentBlack));
    EXPECT_TRUE (guitest::pixelNear (right, 1, 5, juce::Colours::white));
    EXPECT_TRUE (guitest::pixelNear (right, 8, 1, juce::Colours::transparentBlack));
    // A triangle of half the square, drawn alike in both.
    EXPECT_NEAR (guitest::countPixels (left, white), 40, 8);
    // The two arrows are mirror images, so their counts must agree exactly, whatever the edge
    // pixels do.
    EXPECT_EQ (guitest::countPixels (left, white), guitest::countPixels (right, white));
}

TEST_F (PresetComponentTest, StripesAreGreyLinesOneUnitApartCachedForTheSize)
{
    // Replaces the fixture's scale for this test; the unit doubles from 5.5 to 11, which puts the
    // stripes on whole pixels.
    guitest::ScopedGuiScale elevenPixelUnit (2000);   // unit 11: stripes 2.75 thick, at 0, 11, 22 ...
    // One layer of 0x33 covers 51 / 255 = 0.2. Two layers cover 1 - 0.8 × 0.8 = 0.36, and 0.36 ×
    // 255 is about 92, which is 0x5c.
    const auto stripe = Palette::grey.withAlpha ((juce::uint8) 0x5c);   // two layers of 0x33

    struct Case { bool buttons; int lines; };
    // The height set below is 88, which has room for 88 / 11 = 8 stripes. With buttons only the
    // upper 44 pixels are striped, which leaves 4.
    for (const Case c : { Case { true, 4 }, Case { false, 8 } })
    {
        SCOPED_TRACE (c.buttons ? "with buttons: the top half" : "list only: the whole height");
        auto bar = makeBar (mainManager(), false, c.buttons);
        bar->setSize (300, 88);
        const auto image = guitest::snapshot (*bar);

        for (int line = 0; line < c.lines; ++line)
        {
            EXPECT_TRUE (guitest::pixelNear (image, 2, line * 11, stripe, 4)) << "line " << line;
            if (line * 11 + 5 < 80)   // above the list's underline
            {
                EXPECT_TRUE (guitest::pixelNear (image, 2, line * 11 + 5, juce::Colours::transparentBlack, 0)) << "between lines";
            }
        }
        if (c.buttons)
        {
            // A fifth stripe would start at 44 and be 2.75 thick, so it would cover this pixel.
            EXPECT_TRUE (guitest::pixelNear (image, 150, 45, juce::Colours::transparentBlack, 0)) << "no stripe below the list";
        }

        // The address of the pixel data identifies the picture: if it is unchanged after a second
        // snapshot, the background was not drawn into a new image.
        const auto* cached = bar->getBackgroundCache().getPixelData();
        guitest::snapshot (*bar);
        EXPECT_EQ (bar->getBackgroundCache().getPixelData(), cached) << "the same size draws the same picture";
        bar->setSize (200, 88);
        guitest::snapshot (*bar);
        EXPECT_NE (bar->getBackgroundCache().getPixelData(), cached);
        EXPECT_EQ (bar->getBackgroundCache().getWidth(), 200);
    }
}

TEST_F (PresetComponentTest, SaveRewritesTheShownPresetWithItsOwnPatchInformation)
{
    // The two presets differ in every field, so information taken from the wrong one would show
    // below.
    saveMain ("Lead", 0.1f, "Ann", "Keys", 3, "bright");
    saveMain ("Other", 0.2f, "Bob", "Bass", 1, "low");
    mainManager().setPresetName ("Lead");
    auto bar = makeBar (mainManager());
    // Declared after the bar, so it is destroyed first, while the chooser it was given still
    // exists.
    DialogStandIn dialog (bar->fileChooser);
    int saved = 0;
    bar->onPresetSaved = [&] { ++saved; };
    ASSERT_EQ (bar->presetBox.getText(), "Lead");

    // The sound changes but the stored information does not, so the file must end up with the new
    // gain of 0.7 beside the old author, type, rating and notes.
    setMarker (0.7f);
    click (bar->saveButton);

    EXPECT_FALSE (dialog.isOpen());
    EXPECT_EQ (saved, 1);
    EXPECT_NEAR (outGainIn (mainFolder().getChildFile ("Lead.qv")), 0.7f, 1.0e-4);
    const auto info = patchInfo (mainFolder().getChildFile ("Lead.qv"));
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->author, "Ann");
    EXPECT_EQ (info->type, "Keys");
    EXPECT_EQ (info->rating, 3);
    EXPECT_EQ (info->notes, "bright");
    EXPECT_EQ (bar->presetName, "Lead");
    EXPECT_EQ (bar->author, "Ann");
    EXPECT_EQ (bar->rating, 3);

    // A later dialog save carries that information under its new name.
    click (bar->saveAsButton);
    dialog.answer (mainFolder().getChildFile ("Copy.qv"));
    const auto copy = patchInfo (mainFolder().getChildFile ("Copy.qv"));
    ASSERT_TRUE (copy.has_value());
    EXPECT_EQ (copy->author, "Ann");
    EXPECT_EQ (copy->type, "Keys");
    EXPECT_EQ (copy->rating, 3);
    EXPECT_EQ (copy->notes, "bright");
    EXPECT_EQ (saved, 1) << "only SAVE reports a save";
}

TEST_F (PresetComponentTest, SaveDropsOnlyATrailingChangedMark)
{
    // The two names differ only by the star in the middle. Dropping a star found anywhere would
    // lead away from the second file, so each case checks that the right file changed and the
    // other did not.
    saveMain ("Lead 2", 0.1f);
    saveMain ("Lead * 2", 0.2f);
    auto bar = makeBar (mainManager());
    DialogStandIn dialog (bar->fileChooser);

    struct Case { const char* shown; const char* rewritten; };
    // "Lead * 2 *" loses its last two characters and names "Lead * 2". "Lead * 2" ends in a digit,
    // so it stays whole.
    const Case cases[] { { "Lead * 2", "Lead * 2" }, { "Lead * 2 *", "Lead * 2" }, { "Lead 2 *", "Lead 2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        const auto lead2 = mainFolder().getChildFile ("Lead 2.qv").loadFileAsString();
        const auto leadStar2 = mainFolder().getChildFile ("Lead * 2.qv").loadFileAsString();
        mainManager().setPresetName (c.rewritten);   // the preset playing, which SAVE alone re-saves
        bar->presetBox.setText (c.shown, juce::dontSendNotification);
        setMarker (0.55f);
        click (bar->saveButton);

        EXPECT_FALSE (dialog.isOpen());
        const bool starred = juce::String (c.rewritten) == "Lead * 2";
        // When the starred preset is the one to rewrite, "Lead 2" must be unchanged and the
        // starred file must not be; otherwise it is the other way round.
        EXPECT_EQ (mainFolder().getChildFile ("Lead 2.qv").loadFileAsString() == lead2, starred) << "Lead 2";
        EXPECT_EQ (mainFolder().getChildFile ("Lead * 2.qv").loadFileAsString() == leadStar2, ! starred) << "Lead * 2";
        EXPECT_NEAR (outGainIn (mainFolder().getChildFile (juce::String (c.rewritten) + ".qv")), 0.55f, 1.0e-4);
        // Both files go back to their first markers before the next case. The first two cases
        // rewrite the same file with 0.55, so without this the second would find the file
        // unchanged.
        setMarker (0.1f);
        ASSERT_EQ (mainManager().savePreset ("Lead 2", {}, {}, 0, {}), PresetStatus::ok);
        setMarker (0.2f);
        ASSERT_EQ (mainManager().savePreset ("Lead * 2", {}, {}, 0, {}), PresetStatus::ok);
    }
}

TEST_F (PresetComponentTest, SaveWithoutAFileBehindTheNameOpensTheSaveDialogInstead)
{
    // Saved first and then moved into a sub-folder, so the one preset file of this test does not
    // lie at the top of the folder.
    saveMain ("Kept", 0.1f);
    juce::File (mainFolder().getChildFile ("Deep")).createDirectory();
    ASSERT_TRUE (mainFolder().getChildFile ("Kept.qv").moveFileTo (mainFolder().getChildFile ("Deep/Buried.qv")));
    auto bar = makeBar (mainManager());
    DialogStandIn dialog (bar->fileChooser);
    int saved = 0;
    bar->onPresetSaved = [&] { ++saved; };

    // None of these is a preset's name. The texts with path characters matter most: joined to the
    // folder as a path, "Deep/Buried" would reach the real file, but the shown text has to count
    // as a name and not as a path.
    for (const auto* shown : { "", "No Such Preset", "../Main/Buried", "Deep/Buried", "~Buried" })
    {
        SCOPED_TRACE (shown);
        bar->presetBox.setText (shown, juce::dontSendNotification);
        dialog.requests.clear();
        click (bar->saveButton);

        ASSERT_EQ (dialog.requests.size(), 1u);
        const auto& request = dialog.requests[0];
        EXPECT_EQ (request.title, "Please enter the name of the preset to save");
        EXPECT_EQ (request.startingPoint, mainFolder());
        EXPECT_EQ (request.filePattern, "*.qv");
        EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles)
            << "the existing names listed; choosing one is the owner's question, not the dialog's";
        EXPECT_EQ (request.view, bar.get()) << "placed over the bar's editor";
        // An empty file is the answer of a cancelled dialog. It ends this request, so the next
        // text can open a new one.
        dialog.answer ({});
    }
    EXPECT_EQ (saved, 0);
    EXPECT_EQ (PresetFolder::findPresetFiles (mainFolder(), "qv").size(), 1) << "nothing was written";

    // A preset in a sub-folder is saved over where it lies, once it plays.
    ASSERT_EQ (mainManager().loadPreset ("Buried"), PresetStatus::ok);
    // The preset was loaded through the manager and not by the bar, so the box is given the name
    // here.
    bar->presetBox.setText ("Buried", juce::dontSendNotification);
    setMarker (0.7f);
    dialog.requests.clear();
    click (bar->saveButton);
    EXPECT_TRUE (dialog.requests.empty());
    EXPECT_EQ (saved, 1);
    EXPECT_NEAR (outGainIn (mainFolder().getChildFile ("Deep/Buried.qv")), 0.7f, 1.0e-4);
    // A save by name alone would have made a second file at the top of the folder.
    EXPECT_FALSE (mainFolder().getChildFile ("Buried.qv").exists());
}

TEST_F (PresetComponentTest, ANameNearTheLongestAFileCanCarryIsSavedAndReportedAsSaved)
{
    // The write goes through a short temporary name, so a name that leaves
    // no room for a longer one is saved like any other.
    const auto longName = juce::String::repeatedString ("n", 250);
    // The file is written under a short name and then renamed, so the setup does not depend on the
    // long write being tested. With its extension the name has 253 characters, and common file
    // systems allow 255, which leaves room for only 2 more.
    saveMain ("Short", 0.1f);
    ASSERT_TRUE (mainFolder().getChildFile ("Short.qv").moveFileTo (mainFolder().getChildFile (longName + ".qv")));
    mainManager().setPresetName (longName);
    auto bar = makeBar (mainManager());
    int saved = 0;
    juce::StringArray failures;
    bar->onPresetSaved = [&] { ++saved; };
    // The status is kept as text, so a failed check prints the reason.
    bar->onSaveFailed = [&] (PresetStatus status, juce::String) { failures.add (describePresetStatus (status)); };
    ASSERT_EQ (bar->presetBox.getText(), longName);

    setMarker (0.6f);
    click (bar->saveButton);

    EXPECT_EQ (saved, 1);
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("; ");
    EXPECT_NEAR (outGainIn (mainFolder().getChildFile (longName + ".qv")), 0.6f, 1.0e-4);
}

TEST_F (PresetComponentTest, ASaveDialogWritesWhereItEndedAndAsksAboutAFileThere)
{
    saveMain ("Lead", 0.1f);
    const auto elsewhere = PresetFolder::defaultRoot().getChildFile ("Elsewhere");
    elsewhere.createDirectory();
    // The content is no preset. The question has to come from a file being there, not from what it
    // holds.
    elsewhere.getChildFile ("Fresh.qv").replaceWithText ("a file outside the library");
    const auto pads = mainFolder().getChildFile ("Pads");
    pads.createDirectory();

    // The file chosen in the dialog leads either to a question about asksAbout or to a new file,
    // written, never to both. Both are empty when the dialog is cancelled.
    struct Case { const char* what; juce::File chosen; juce::File asksAbout, written; };
    // The extension is added before the bar looks for an existing file: "Lead" becomes "Lead.qv",
    // which exists, so it asks. "Pad.v2" keeps its ending, because only the preset extension is
    // taken off, and becomes "Pad.v2.qv".
    const Case cases[] {
        { "an existing preset", mainFolder().getChildFile ("Lead.qv"), mainFolder().getChildFile ("Lead.qv"), {} },
        { "a typed name without the extension", mainFolder().getChildFile ("Lead"), mainFolder().getChildFile ("Lead.qv"), {} },
        { "an existing file elsewhere", elsewhere.getChildFile ("Fresh.qv"), elsewhere.getChildFile ("Fresh.qv"), {} },
        { "a library name in another folder", elsewhere.getChildFile ("Lead.qv"), {}, elsewhere.getChildFile ("Lead.qv") },
        { "a new name", mainFolder().getChildFile ("New"), {}, mainFolder().getChildFile ("New.qv") },
        { "a sub-folder", pads.getChildFile ("Warm"), {}, pads.getChildFile ("Warm.qv") },
        { "only the preset extension goes", mainFolder().getChildFile ("Pad.v2"), {}, mainFolder().getChildFile ("Pad.v2.qv") },
        { "cancelled", {}, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new bar for each case, so overwritePath and the patch information start out empty and
        // nothing carries over from the case before.
        auto bar = makeBar (mainManager());
        DialogStandIn dialog (bar->fileChooser);
        int asked = 0;
        bar->onOverwriteRequested = [&] { ++asked; };
        // Counted over the whole root and not just the main folder, since some cases write outside
        // the main folder.
        const auto before = PresetFolder::findPresetFiles (PresetFolder::defaultRoot(), "qv");
        const auto leadText = mainFolder().getChildFile ("Lead.qv").loadFileAsString();

        bar->saveAs();
        // Set after the dialog opens and before it is answered: the file has to hold the sound at
        // the time of the answer, not at the opening.
        setMarker (0.8f);
        dialog.answer (c.chosen);

        EXPECT_EQ (asked, c.asksAbout != juce::File() ? 1 : 0);
        // When a file is there the bar only leaves its path here and calls the owner. The checks
        // around this line make sure that nothing has been written by then.
        EXPECT_EQ (bar->overwritePath, c.asksAbout != juce::File() ? c.asksAbout.getFullPathName() : juce::String());
        EXPECT_EQ (mainFolder().getChildFile ("Lead.qv").loadFileAsString(), leadText) << "nothing is written before the answer";

        const auto after = PresetFolder::findPresetFiles (PresetFolder::defaultRoot(), "qv");
        if (c.written == juce::File())
        {
            EXPECT_EQ (after.size(), before.size());
            continue;
        }
        EXPECT_EQ (after.size(), before.size() + 1);
        EXPECT_NEAR (outGainIn (c.written), 0.8f, 1.0e-4);
        const auto info = patchInfo (c.written);
        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->rating, 5) << "before any re-save a bar saves rating 5 and empty texts";
        EXPECT_TRUE (info->author.isEmpty() && info->type.isEmpty() && info->notes.isEmpty());
        // The bar lists the main folder with its sub-folders, so a file written elsewhere is not
        // expected in the list.
        if (c.written.isAChildOf (mainFolder()))
            EXPECT_TRUE (itemsOf (bar->presetBox).contains (c.written.getFileNameWithoutExtension())) << "the list was refreshed";
        // Removed again, so the next case starts from the same files and its count compares
        // correctly.
        c.written.deleteFile();
    }
}

TEST_F (PresetComponentTest, TheVariationBarSavesAndOpensVariationsThroughItsDialogs)
{
    saveVariation ("Wide", 0.25f);
    saveVariation ("Tight", 0.75f);
    auto bar = makeBar (varManager(), true);
    DialogStandIn dialog (bar->fileChooser);
    std::vector<juce::String> opened;
    bar->onPresetOpened = [&] (juce::String name) { opened.push_back (name); };

    click (bar->saveAsButton);
    ASSERT_EQ (dialog.requests.size(), 1u);
    EXPECT_EQ (dialog.requests[0].title, "Please enter the name of the voice variation to save");
    EXPECT_EQ (dialog.requests[0].startingPoint, varFolder());
    EXPECT_EQ (dialog.requests[0].filePattern, "*.qvv");
    // The marker is set while the dialog is open, as what is saved is the sound at the answer.
    setVarMarker (0.5f);
    dialog.answer (varFolder().getChildFile ("Middle.qvv"));
    EXPECT_TRUE (varFolder().getChildFile ("Middle.qvv").existsAsFile());
    EXPECT_TRUE (itemsOf (bar->presetBox).contains ("Middle"));

    // Into a sub-folder the dialog ended in, under a name the folder holds
    // already: written there, beside the other.
    const auto mine = varFolder().getChildFile ("Mine");
    ASSERT_TRUE (mine.createDirectory());
    click (bar->saveAsButton);
    setVarMarker (0.35f);
    dialog.answer (mine.getChildFile ("Tight"));
    EXPECT_TRUE (mine.getChildFile ("Tight.qvv").existsAsFile());
    // The list shows names without their folders, so the two files called Tight appear as two
    // equal entries.
    EXPECT_EQ (itemsOf (bar->presetBox).joinIntoString (", "), "Middle, Tight, Tight, Wide");

    click (bar->patchesButton);
    ASSERT_EQ (dialog.requests.size(), 3u);
    EXPECT_EQ (dialog.requests[2].title, "Open a voice variation");
    EXPECT_EQ (dialog.requests[2].startingPoint, varFolder());
    EXPECT_EQ (dialog.requests[2].filePattern, "*.qvv");
    EXPECT_EQ (dialog.requests[2].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles)
        << "the files are listed and can be chosen";
    dialog.answer (varFolder().getChildFile ("Tight.qvv"));
    EXPECT_FLOAT_EQ (varMarker(), 0.75f);
    EXPECT_EQ (opened, std::vector<juce::String> { "Tight" });
    EXPECT_EQ (bar->presetBox.getText(), "Tight") << "the list shows what was opened";

    // The file picked loads, not another of its name: in the sub-folder, and
    // outside the variation folder.
    click (bar->patchesButton);
    dialog.answer (mine.getChildFile ("Tight.qvv"));
    // 0.35 belongs to the Tight in the sub-folder. A load by name could have taken the other one
    // and given 0.75.
    EXPECT_NEAR (varMarker(), 0.35f, 1.0e-4f);
    const auto outside = PresetFolder::defaultRoot().getChildFile ("Shared");
    ASSERT_TRUE (outside.createDirectory());
    ASSERT_TRUE (mine.getChildFile ("Tight.qvv").copyFileTo (outside.getChildFile ("Loose.qvv")));
    // Loose is a copy of the preset just loaded, so the marker is moved away first; otherwise 0.35
    // would be there even if nothing loaded.
    setVarMarker (0.9f);
    click (bar->patchesButton);
    dialog.answer (outside.getChildFile ("Loose.qvv"));
    EXPECT_NEAR (varMarker(), 0.35f, 1.0e-4f);
    EXPECT_EQ (opened, (std::vector<juce::String> { "Tight", "Tight", "Loose" }));

    // Cancelled: nothing loads, the owner still hears of it.
    click (bar->patchesButton);
    dialog.answer ({});
    EXPECT_NEAR (varMarker(), 0.35f, 1.0e-4f);
    // A cancelled dialog is reported with an empty name, so an owner's callback has to be ready
    // for one.
    EXPECT_EQ (opened, (std::vector<juce::String> { "Tight", "Tight", "Loose", "" }));

    // A file that does not load: the sound and the name stay, and the bar says so.
    ASSERT_TRUE (outside.getChildFile ("Zeros.qvv").replaceWithData ("\0\0\0\0", 4));
    juce::StringArray failures;
    bar->onLoadFailed = [&] (PresetStatus, juce::String name) { failures.add (name); };
    const auto shown = bar->presetBox.getText();
    click (bar->patchesButton);
    dialog.answer (outside.getChildFile ("Zeros.qvv"));
    EXPECT_NEAR (varMarker(), 0.35f, 1.0e-4f);
    EXPECT_EQ (bar->presetBox.getText(), shown);
    EXPECT_TRUE (bar->isShowingLoadFailure());
    EXPECT_EQ (failures.joinIntoString (","), "Zeros");
    // Unlike a cancelled dialog, a failed load is reported through onLoadFailed alone, so the
    // count stays at 4.
    EXPECT_EQ (opened.size(), 4u) << "nothing was opened";
}

TEST_F (PresetComponentTest, PatchesOpensTheBrowserWhenTheOwnerAsksForIt)
{
    auto bar = makeBar (mainManager());
    DialogStandIn dialog (bar->fileChooser);
    // The flag is read at the click, so changing it later on the same bar is enough to get the
    // dialog instead.
    bar->patchesOpensBrowser = true;
    int browserOpened = 0;
    bar->onPatchesClicked = [&] { ++browserOpened; };

    click (bar->patchesButton);
    EXPECT_EQ (browserOpened, 1);
    EXPECT_FALSE (dialog.isOpen());

    bar->patchesOpensBrowser = false;
    click (bar->patchesButton);
    EXPECT_EQ (browserOpened, 1);
    ASSERT_TRUE (dialog.isOpen());
    EXPECT_EQ (dialog.requests.back().title, "Open a preset");
    EXPECT_EQ (dialog.requests.back().filePattern, "*.qv");
}

TEST_F (PresetComponentTest, TheLastBarBuiltOnAManagerFollowsItsFolderAndGivesTheHookUpWhenItGoes)
{
    saveVariation ("Wide", 0.25f);
    // A manager has one hook, and each bar takes it when it is built. The second bar therefore
    // replaces the first as the one that is told.
    auto first = makeBar (varManager(), false, false);
    auto second = makeBar (varManager(), true);
    saveVariation ("Added", 0.5f);

    // On the message thread the hook refreshes the bar at once, so the lists can be checked
    // without running messages.
    varManager().callListChangedHook();
    EXPECT_EQ (itemsOf (second->presetBox), juce::StringArray ({ "Added", "Wide" }));
    EXPECT_EQ (itemsOf (first->presetBox), juce::StringArray ({ "Wide" })) << "an earlier bar is not told";

    // The bar that no longer holds the hook goes first. A destructor that emptied the hook without
    // checking whose it is would cut off the second bar.
    first.reset();
    ASSERT_TRUE (varManager().listChangedHook != nullptr) << "an earlier bar leaves the later one's hook";
    // The bar that does hold the hook must empty it, or the manager would go on calling into a
    // destroyed bar.
    second.reset();
    EXPECT_TRUE (varManager().listChangedHook == nullptr);
}

TEST_F (PresetComponentTest, AListChangeReportedOnAnotherThreadRefreshesOnTheMessageThread)
{
    auto bar = makeBar (mainManager());
    saveMain ("Later", 0.5f);
    ASSERT_EQ (bar->presetBox.getNumItems(), 0);

    std::thread restoreThread ([this] { mainManager().callListChangedHook(); });
    // Once the thread has ended the hook has run completely, so the unchanged list that follows
    // shows that the refresh was only passed on and not done there.
    restoreThread.join();
    EXPECT_EQ (bar->presetBox.getNumItems(), 0) << "nothing changed off the message thread";

    ASSERT_TRUE (runMessagesUntil ([&] { return bar->presetBox.getNumItems() == 1; }));
    EXPECT_EQ (bar->presetBox.getItemText (0), "Later");
}

TEST_F (PresetComponentTest, ALocationChangeFromAStateRestoreReachesTheBarsOnTheMessageThread)
{
    auto mainBar = makeBar (mainManager());
    const auto root = PresetFolder::defaultRoot().getChildFile ("Moved");
    saveMain ("Before", 0.1f);

    // The restore reads the stored location and moves both folders there.
    ASSERT_EQ (processor->setPresetsLocation (root), PresetStatus::ok);
    // The state is taken after the move, so it holds the new location, and restoring it reports
    // that location to the bars once more.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // Written as a plain file and not through the manager, so the bar can learn of it only by
    // reading the new folder again.
    PresetFolder::mainFolder (root).getChildFile ("Moved Preset.qv").replaceWithText (mainFolder().getChildFile ("Before.qv").loadFileAsString());
    std::thread host ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();

    // Exactly one item is expected: "Before" stayed in the old folder and must be gone from the
    // list, not joined by the new name.
    ASSERT_TRUE (runMessagesUntil ([&] { return mainBar->presetBox.getNumItems() == 1 && mainBar->presetBox.getItemText (0) == "Moved Preset"; }));
    EXPECT_EQ (mainManager().getPresetFolder(), PresetFolder::mainFolder (root));
}

TEST_F (PresetComponentTest, TheHookIsTakenOrEmptiedOnlyOnceACallFromAStateRestoreHasEnded)
{
    // Each restore moves the folders to the stored location and tells the bar.
    ASSERT_EQ (processor->setPresetsLocation (PresetFolder::defaultRoot().getChildFile ("Moved")), PresetStatus::ok);
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    // Only the address of this variable is used, as the identity of the hook's owner.
    const int owner = 0;
    std::unique_ptr<PresetComponent> bar;
    struct Case { const char* what; std::function<void()> change; };
    // The two ways the hook changes hands: a new bar takes it over, or its present owner gives it
    // up.
    const Case cases[] {
        { "a bar is built", [&] { bar = makeBar (mainManager()); } },
        { "its owner empties it", [&] { mainManager().removeListChangedHook (&owner); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A hook that takes its time on the host's thread.
        std::atomic<bool> calling { false }, changed { false }, changedDuringCall { false };
        // The hook tells the test that it has started and then watches whether the change gets
        // through while it is still running. If the change waits for the call to end, as it must,
        // changed stays false until the hook has returned.
        mainManager().setListChangedHook (&owner, [&]
        {
            calling = true;
            // The wait needs an end. In the expected case the change itself is waiting for this
            // hook, so without a limit the two would wait for each other forever.
            const auto end = juce::Time::getMillisecondCounter() + 300;
            while (juce::Time::getMillisecondCounter() < end && ! changed)
                std::this_thread::yield();
            changedDuringCall = changed.load();
        });

        std::thread host ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
        // The change may only start once the hook is running, and the deadline keeps the test from
        // hanging if the restore never calls it.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) generousWaitMs;
        while (! calling && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();
        // The result is kept and asserted only after the join below: leaving the test with the
        // thread still joinable would end the whole program.
        const bool hookRan = calling.load();
        if (hookRan)
            c.change();
        // Set after the change has returned, or at once when the hook never ran, so that a hook
        // starting late does not wait its full time.
        changed = true;
        host.join();
        ASSERT_TRUE (hookRan) << "the restore told no one";
        EXPECT_FALSE (changedDuringCall) << "the hook was replaced while it ran";
        // In the first case this destroys the bar that took the hook, and in the second there is
        // no bar. Either way the test's own hook is gone before the flags it refers to leave their
        // scope.
        bar.reset();
    }
    EXPECT_TRUE (mainManager().listChangedHook == nullptr);
}
