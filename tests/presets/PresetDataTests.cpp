/*
 * Checks the record of metadata that is read back from a preset file. Files come either from a
 * save through a manager or from XML written by hand, and the record read from them is compared
 * field by field. The record depends on the position of the metadata element, not on its tag, and
 * its texts are shortened unless the caller asks for them whole.
 */
#include "PresetTestSupport.h"
#include "presets/PresetData.h"
#include <optional>

namespace
{
class PresetDataTest : public presettest::PresetFixture
{
};

// Compares field by field so that a failure names the field. The fatal check on the first line
// leaves only this helper, which is enough to keep the lines below it from reading an empty
// optional.
void expectRecord (const std::optional<PresetData>& actual, const PresetData& expected)
{
    ASSERT_TRUE (actual.has_value());
    EXPECT_EQ (actual->name, expected.name);
    EXPECT_EQ (actual->author, expected.author);
    EXPECT_EQ (actual->type, expected.type);
    EXPECT_EQ (actual->rating, expected.rating);
    EXPECT_EQ (actual->notes, expected.notes);
    EXPECT_EQ (actual->date, expected.date);
    EXPECT_EQ (actual->version, expected.version);
}
} // namespace

TEST_F (PresetDataTest, SavedMainPresetGivesBackItsMetadata)
{
    // Fatal, like the count after it, because the next step takes the first file found and needs
    // one to be there.
    ASSERT_EQ (mainManager->savePreset ("Glass Keys", "Ann", "Keys", 5, "bright, with a slow swell"), PresetStatus::ok);
    ASSERT_EQ (mainManager->findPresetFiles().size(), 1);

    // The date isn't passed to the save: it is the current day in year-month-day form, and the
    // version is likewise filled in by the save.
    expectRecord (PresetData::readFromFile (mainManager->findPresetFiles()[0]),
                  { "Glass Keys", "Ann", "Keys", 5, "bright, with a slow swell",
                    juce::Time::getCurrentTime().formatted ("%Y-%m-%d"), 1.1f });

    // A voice variation has no fourth child and so no record.
    ASSERT_EQ (voiceManager->savePreset ("Loose", "Ann", "Keys", 5, {}), PresetStatus::ok);
    EXPECT_FALSE (PresetData::readFromFile (voiceManager->findPresetFiles()[0]).has_value());
}

// Older or foreign files may name the element differently, so only its place counts: with tags A,
// B, C and Info the fourth is read, and a fifth child is ignored.
TEST_F (PresetDataTest, MetadataComesFromTheFourthChildWhateverItIsCalled)
{
    struct Case
    {
        const char* name;
        const char* xml;
        std::optional<PresetData> expected;
    };
    // An element without attributes still gives a record, with empty texts and zeros, and only a
    // missing fourth child gives none. A rating is read from its leading digits, so "3 stars"
    // becomes 3.
    const Case cases[] = {
        { "Three Children", "<Preset><Parameters/><ModMatrix/><VoiceVarParams/></Preset>", std::nullopt },
        { "Empty Info", "<Preset><Parameters/><ModMatrix/><VoiceVarParams/><PatchInfo/></Preset>",
          PresetData { "Empty Info", "", "", 0, "", "", 0.0f } },
        { "Other Tag",
          "<Preset><A/><B/><C/><Info authorID=\"Bo\" typeID=\"Bass\" ratingID=\"3 stars\" notesID=\"n\" "
          "dateID=\"2024-02-29\" versionID=\"2.5\"/><Surplus/></Preset>",
          PresetData { "Other Tag", "Bo", "Bass", 3, "n", "2024-02-29", 2.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The XML holds no name, so the expected one can only come from the file name without its
        // extension.
        const auto file = mainFolder().getChildFile (juce::String (c.name) + ".qv");
        presettest::writeText (file, c.xml);
        const auto record = PresetData::readFromFile (file);
        if (c.expected)
            expectRecord (record, *c.expected);
        else
            EXPECT_FALSE (record.has_value());
    }
}

TEST_F (PresetDataTest, TextsAreCutToWhatTheirFieldsCanShow)
{
    // Millions of characters in one text crash the text layout of the row
    // that shows them; the record never carries more than its field shows.
    const auto longNotes = juce::String::repeatedString ("n", 3 * 1024 * 1024);
    // Both texts are longer than their limits, and notes have a limit apart from that of the other
    // fields, so each cut is checked separately.
    const auto longAuthor = juce::String::repeatedString ("a", 10000);
    ASSERT_EQ (mainManager->savePreset ("Wordy", longAuthor, "Pad", 3, longNotes), PresetStatus::ok);

    const auto record = PresetData::readFromFile (mainFolder().getChildFile ("Wordy.qv"));
    ASSERT_TRUE (record.has_value());
    EXPECT_EQ (record->notes.length(), PresetData::maximumNotesLength);
    EXPECT_EQ (record->author.length(), PresetData::maximumFieldLength);
    // A text within its limit passes through unchanged.
    EXPECT_EQ (record->type, "Pad");
    EXPECT_EQ (record->rating, 3);

    // What a save over the file sends on: every character, or the save
    // would cut the file's own texts.
    const auto whole = PresetData::readFromFile (mainFolder().getChildFile ("Wordy.qv"), PresetData::Texts::whole);
    ASSERT_TRUE (whole.has_value());
    EXPECT_EQ (whole->notes, longNotes);
    EXPECT_EQ (whole->author, longAuthor);
}
