// The browser's detail fields with texts of every length, alone and in the
// editor on the display: a field shows the beginning of a text too long for
// its box, the next text replaces it whole, and a SAVE writes the notes as
// the field left them or, where it showed only part of them, the file's own.

#include "PresetViewTestSupport.h"
#include "gui/editor/EditorTestSupport.h"
#include "gui/presets/PresetDetailField.h"

#include <gtest/gtest.h>
#include <map>

using presetviewtest::DialogStandIn;

namespace
{
// One word of that many characters: the framework's text box counts a word's
// characters in 16 bits.
juce::String word (int length, const char* letter = "N")
{
    return juce::String::repeatedString (letter, length);
}

// Many words, as a musician writes long notes.
juce::String prose (int length)
{
    return juce::String::repeatedString ("slow strings over a pad, ", length / 25 + 1).substring (0, length);
}
} // namespace

TEST (PresetDetailField, ATextTooLongForItsBoxShowsItsBeginningAndTheNextTextReplacesItWhole)
{
    juce::Component parent;
    parent.setSize (400, 40);
    PresetDetailField field (PresetData::maximumNotesLength);
    field.setBounds ({ 0, 0, 400, 40 });
    field.open (parent, -1);
    auto& box = *field.getEditor();

    // shown: what the box makes of the text (one line's box keeps a line
    // break as a bare new-line), when not the text itself.
    struct Case { const char* what; juce::String text; const char* shown = nullptr; };
    const Case cases[] {
        { "a word of 65,536", word (65536) },
        { "a word of 69,997", word (69997) },
        { "a word of 65,535", word (65535) },
        { "a word of 65,534", word (65534) },
        { "prose of 70,000", prose (70000) },
        { "short", "plain" },
        { "empty", {} },
        { "two lines", "first line\r\nsecond line", "first line\nsecond line" },
    };

    // Each text after each other, so that whatever a box kept of one shows
    // in the next.
    for (const auto& before : cases)
        for (const auto& after : cases)
        {
            SCOPED_TRACE (juce::String (before.what) + " then " + after.what);
            field.setText (before.text);
            field.setText (after.text);

            const auto longest = PresetDetailField::longestBoxText;
            EXPECT_EQ (field.getText(), after.text) << "the text set, whole";
            const auto shown = after.shown != nullptr ? juce::String (after.shown)
                             : after.text.length() >= longest ? after.text.substring (0, PresetDetailField::shownBeginning)
                                                              : after.text;
            EXPECT_EQ (box.getText(), shown) << "the box shows it, or its beginning";
            EXPECT_EQ (box.getTotalNumChars(), shown.length());
            EXPECT_EQ (field.isReadOnly(), after.text.length() >= longest);
            EXPECT_EQ (box.isReadOnly(), field.isReadOnly());
            EXPECT_EQ (box.getCaretPosition(), 0) << "its beginning in view";
        }

    // Typing: the field gives what the box holds, up to what a box can hold.
    field.setText (word (20));
    box.moveCaretToEnd();
    box.insertTextAtCaret (" and more");
    EXPECT_EQ (field.getText(), word (20) + " and more");
    box.insertTextAtCaret (word (70000, "M"));
    EXPECT_EQ (box.getTotalNumChars(), PresetDetailField::longestBoxText);
    EXPECT_EQ (field.getText(), box.getText());
    field.close();
    EXPECT_EQ (field.getText().length(), PresetDetailField::longestBoxText) << "what was typed outlives the box";

    // A text set while closed: the box that opens next shows it.
    field.setText (word (69997));
    field.open (parent, -1);
    EXPECT_EQ (field.getEditor()->getText(), word (PresetDetailField::shownBeginning));
    EXPECT_TRUE (field.getEditor()->isReadOnly());
    EXPECT_EQ (field.getText(), word (69997));
}

namespace
{
// The library the table below plays through: two notes longer than the
// browser holds (one of them one word, as in the report), two short ones.
const std::map<juce::String, juce::String>& libraryNotes()
{
    static const std::map<juce::String, juce::String> notes {
        { "a Short", "short one" },
        { "c long", word (69997) },
        { "d Plain", "plain" },
        { "e Long", "Long pad. " + prose (80000) },
    };
    return notes;
}

enum class Route { rows, bar };
enum class Save { save, saveAsOverIt };

struct NotesCase
{
    const char* what;
    Route route;
    const char* first;
    const char* second;   // the preset saved
    const char* typed;    // added at the end of the notes field before saving, if any
    Save save;
};

const NotesCase notesCases[] {
    { "the report: a long one, then a short one", Route::rows, "c long", "d Plain", nullptr, Save::save },
    { "a short one, then a long one", Route::rows, "d Plain", "c long", nullptr, Save::save },
    { "one long one after another", Route::rows, "e Long", "c long", nullptr, Save::save },
    { "a long one, then a short one typed in", Route::rows, "c long", "d Plain", " and more", Save::save },
    { "prose, then a short one", Route::rows, "e Long", "a Short", nullptr, Save::save },
    { "by the bar: a long one, then a short one", Route::bar, "c long", "d Plain", nullptr, Save::save },
    { "by the bar: a short one, then a long one", Route::bar, "a Short", "e Long", nullptr, Save::save },
    { "by the bar, typed in", Route::bar, "e Long", "d Plain", "!", Save::save },
    { "saved as itself after a long one", Route::rows, "c long", "d Plain", nullptr, Save::saveAsOverIt },
    { "a long one saved as itself", Route::bar, "d Plain", "e Long", nullptr, Save::saveAsOverIt },
};

class PresetNotesOnDesktop : public editortest::EditorFixture,
                             public ::testing::WithParamInterface<bool>
{
protected:
    PresetComponent& bar() { return editor->rightSection.mainPresetBar; }
    PresetsWindow& browser() { return editor->presetsWindow; }

    void writeLibrary()
    {
        float sound = 0.1f;
        for (const auto& [name, notes] : libraryNotes())
            saveMain (name, sound += 0.1f, "Ann", "Pad", 3, notes);
        library = filesNow();
    }

    // Puts back the file a case saved.
    void restoreLibrary()
    {
        auto now = filesNow();
        for (const auto& [name, bytes] : library)
            if (! (now[name] == bytes))
                ASSERT_TRUE (mainFolder().getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize()));
        processor->presetLibraryRescanNeeded = true;
    }

    std::map<juce::String, juce::MemoryBlock> filesNow()
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& file : mainFolder().findChildFiles (juce::File::findFiles, false))
            file.loadFileAsData (files[file.getFileName()]);
        return files;
    }

    std::map<juce::String, juce::MemoryBlock> library;

    void choose (Route route, const juce::String& name)
    {
        if (route == Route::rows)
        {
            if (! browser().isVisible())
                guitest::click (bar().patchesButton);
            browser().refreshPresets();
            int row = -1;
            for (size_t i = 0; i < browser().presets.size(); ++i)
                if (browser().presets[i].name == name)
                    row = (int) i;
            ASSERT_GE (row, 0) << name;
            presetviewtest::clickRow (browser(), row);
        }
        else
        {
            if (browser().isVisible())
                guitest::click (browser().closeButton);
            bar().refreshPresetList();
            const auto index = [&]
            {
                for (int i = 0; i < bar().presetBox.getNumItems(); ++i)
                    if (bar().presetBox.getItemText (i) == name)
                        return i;
                return -1;
            }();
            ASSERT_GE (index, 0) << name;
            bar().presetBox.setSelectedItemIndex (index, juce::sendNotificationSync);
        }
        runMessages (20);
        ASSERT_EQ (mainManager().getPresetName(), name);
    }
};
} // namespace

TEST_P (PresetNotesOnDesktop, ASaveWritesTheNotesShownOrTheFilesOwnAndNeverAnotherPresets)
{
    const auto minimum = GetParam();
    guitest::ScopedDesktopWindow window (*editor, { 10, 10 });
    if (minimum)
        editor->setSize (600, 356);
    runMessages (30);
    DialogStandIn dialog (browser().fileChooser);
    writeLibrary();

    for (const auto& c : notesCases)
    {
        SCOPED_TRACE (c.what);
        restoreLibrary();
        choose (c.route, c.first);
        choose (c.route, c.second);
        if (! browser().isVisible())
            guitest::click (bar().patchesButton);
        ASSERT_TRUE (browser().isShowing());
        ASSERT_EQ (browser().nameLabel.getText(), c.second);

        // The field shows the notes, or their beginning, never nothing.
        const auto own = libraryNotes().at (c.second);
        auto& box = *browser().notesField.getEditor();
        const auto tooLongToEdit = own.length() >= PresetDetailField::longestBoxText;
        EXPECT_EQ (box.getText(), tooLongToEdit ? own.substring (0, PresetDetailField::shownBeginning) : own);
        EXPECT_EQ (box.isReadOnly(), tooLongToEdit);
        runMessages (5);
        const auto picture = guitest::snapshot (box);
        EXPECT_GT (guitest::countPixels (picture, [] (juce::Colour p) { return p.getAlpha() > 128 && p.getBrightness() > 0.5f; }), 10)
            << "the field draws its text";
        if (c.second == juce::String ("c long") && c.route == Route::rows && c.save == Save::save && c.typed == nullptr)
            guitest::saveScreenshot (guitest::snapshot (browser()), juce::String ("browser-long-notes-") + (minimum ? "minimum" : "default"));

        auto expected = own;
        if (c.typed != nullptr)
        {
            ASSERT_FALSE (box.isReadOnly());
            box.moveCaretToEnd();
            box.insertTextAtCaret (c.typed);
            expected += c.typed;
        }

        const auto target = mainFolder().getChildFile (juce::String (c.second) + ".qv");
        auto othersBefore = filesNow();
        othersBefore.erase (target.getFileName());

        // Twice: a second save writes the same notes again, no more.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (round);
            if (c.save == Save::save)
            {
                guitest::click (browser().saveButton);
            }
            else
            {
                guitest::click (browser().saveAsButton);
                dialog.answer (target);
                ASSERT_TRUE (editor->alertWindow.isVisible()) << "the overwrite question";
                guitest::click (editor->alertWindow.okButton);
            }
            runMessages (20);

            const auto saved = PresetData::readFromFile (target, PresetData::Texts::whole);
            ASSERT_TRUE (saved.has_value());
            EXPECT_EQ (saved->notes.length(), expected.length());
            EXPECT_TRUE (saved->notes == expected) << "the notes byte for byte";
            EXPECT_EQ (saved->author, "Ann");

            auto others = filesNow();
            others.erase (target.getFileName());
            EXPECT_TRUE (others == othersBefore) << "no other file changed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes, PresetNotesOnDesktop, ::testing::Values (false, true),
                          [] (const ::testing::TestParamInfo<bool>& info) { return info.param ? "Minimum" : "Default"; });
