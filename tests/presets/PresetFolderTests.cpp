/*
 * Checks which names a preset may have and which files in the folder count as presets. Each test
 * builds real files, links and folders below the main preset folder and then asks the manager to
 * save, list, find or load. Listing and loading by name have to agree: what the walk leaves out
 * can't be loaded by its name either.
 */
#include "PresetTestSupport.h"
#include "presets/PresetData.h"
#include <sys/stat.h>
#include <vector>

using presettest::writeText;

namespace
{
class PresetFolderTest : public presettest::PresetFixture
{
};

// Takes a snapshot of the paths below a folder, directories included, so that a stray folder shows
// up as well as a stray file. It is sorted because the order of a directory walk isn't fixed, and
// links aren't followed, so a cycle can't trap it.
juce::StringArray everyFileBelow (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                           juce::File::FollowSymlinks::no))
        paths.add (entry.getFile().getFullPathName());
    paths.sort (false);
    return paths;
}
} // namespace

TEST_F (PresetFolderTest, SavingRefusesNamesThatWouldLeaveTheFolderAndKeepsEveryOtherName)
{
    struct Case
    {
        juce::String name;
        PresetStatus expected;
    };
    // The length limit counts bytes of the whole file name, not characters: 252 letters and ".qv"
    // make 255 and pass, 253 make 256 and fail. The 127 two-byte letters are far fewer characters
    // but come to 254 bytes, 257 with the extension. Dots and tildes are refused only where the
    // whole name is "." or "..", or where a slash comes with them.
    const Case cases[] = {
        { "", PresetStatus::emptyName },
        { "Sub/Pad", PresetStatus::invalidName },
        { "../Escape", PresetStatus::invalidName },
        { "/tmp/Escape", PresetStatus::invalidName },
        { "Back\\Slash", PresetStatus::invalidName },
        { ".", PresetStatus::invalidName },
        { "..", PresetStatus::invalidName },
        { "~", PresetStatus::ok },
        { "~Pad", PresetStatus::ok },
        { "~/Pad", PresetStatus::invalidName },
        { juce::String::repeatedString ("n", 252), PresetStatus::ok },   // 255 bytes with ".qv"
        { juce::String::repeatedString ("n", 253), PresetStatus::nameTooLong },
        { juce::String::repeatedString ("n", 300), PresetStatus::nameTooLong },
        { juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xb6"), 127), PresetStatus::nameTooLong },
        { "Tab\tName", PresetStatus::invalidName },
        { "Line\nBreak", PresetStatus::invalidName },
        { juce::String ("Bell") + juce::String::charToString (7), PresetStatus::invalidName },
        { juce::String ("Delete") + juce::String::charToString (0x7f), PresetStatus::invalidName },
        { "Dream...", PresetStatus::ok },
        { "..Dots", PresetStatus::ok },
        { "Pad~2", PresetStatus::ok },
        { "Lead * 2 (soft)", PresetStatus::ok },
        { " Spaced ", PresetStatus::ok },
        { juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f" "e \xe2\x99\xab")), PresetStatus::ok },
    };

    int hooksCalled = 0;
    std::vector<juce::String> namesReported;
    mainManager->beforeSaveHook = [&] { ++hooksCalled; };
    mainManager->presetNameCallback = [&] (juce::String name) { namesReported.push_back (name); };
    // The snapshots cover the home directory and not just the preset folder, since a name such as
    // "../Escape" would put its file beside that folder.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.quoted());
        // The counters are shared by the cases through the two callbacks, so they start from zero
        // for each one.
        hooksCalled = 0;
        namesReported.clear();
        const auto filesBefore = everyFileBelow (home);

        EXPECT_EQ (mainManager->savePreset (c.name, "Ann", "Pad", 1, {}), c.expected);

        if (c.expected == PresetStatus::ok)
        {
            // An accepted name must survive the whole way: the file exists under it, the list
            // shows it unchanged, spaces at the ends included, and a load finds it again.
            EXPECT_TRUE (PresetFolder::presetFile (mainFolder(), c.name, "qv").existsAsFile());
            EXPECT_TRUE (mainManager->getPresetNames().contains (c.name));
            EXPECT_EQ (mainManager->loadPreset (c.name), PresetStatus::ok);
            // Counted after the load, so the single hook call and the single reported name cover
            // the save and the load together.
            EXPECT_EQ (hooksCalled, 1);
            EXPECT_EQ (namesReported, std::vector<juce::String> { c.name });
        }
        else
        {
            // A refusal has to come before any side effect: no file or folder is made, the hook
            // isn't called and no name is reported.
            EXPECT_EQ (everyFileBelow (home), filesBefore);
            EXPECT_EQ (hooksCalled, 0);
            EXPECT_TRUE (namesReported.empty());
        }
    }
}

TEST_F (PresetFolderTest, OnlyRegularFilesAndLinksToThemAreListedOrOpened)
{
    // Opening a named pipe waits for a writer that never comes: the message
    // thread would hang as the editor opens.
    const auto folder = mainFolder();
    ASSERT_EQ (mainManager->savePreset ("Real", {}, {}, 0, {}), PresetStatus::ok);
    const auto fifo = folder.getChildFile ("fifo.qv");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The file the method is called on is the target and the argument is the new link. This one
    // has a preset's extension but leads to the pipe, so the check must look at what a link points
    // to.
    ASSERT_TRUE (fifo.createSymbolicLink (folder.getChildFile ("Pipe Link.qv"), true));
    ASSERT_TRUE (folder.getChildFile ("Real.qv").createSymbolicLink (folder.getChildFile ("Linked.qv"), true));
    // "Nowhere" is never created, so this link has no target.
    ASSERT_TRUE (folder.getChildFile ("Nowhere").createSymbolicLink (folder.getChildFile ("Dangling.qv"), true));
    // A folder can carry the extension too, so matching the name alone isn't enough.
    ASSERT_TRUE (folder.getChildFile ("Folder.qv").createDirectory());

    EXPECT_EQ (mainManager->getPresetNames(), juce::StringArray ({ "Linked", "Real" }));
    for (const auto* name : { "fifo", "Pipe Link", "Dangling", "Folder" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (mainManager->loadPreset (name), PresetStatus::notFound);
    }
    EXPECT_EQ (mainManager->loadPreset ("Linked"), PresetStatus::ok);

    // Reached directly, by a path the walk never listed.
    EXPECT_EQ (PresetFormat::readXmlFile (fifo).status, PresetStatus::notAFile);
    // The reader makes the same check itself, because a caller may hand it a path directly. A test
    // through the manager alone wouldn't notice if that check went missing.
    EXPECT_EQ (PresetFormat::readXmlFile (folder.getChildFile ("Pipe Link.qv")).status, PresetStatus::notAFile);
    EXPECT_EQ (PresetFormat::readXmlFile (folder.getChildFile ("Folder.qv")).status, PresetStatus::notAFile);
    EXPECT_FALSE (PresetData::readFromFile (fifo).has_value());
}

TEST_F (PresetFolderTest, WalksStopAtLinkCyclesAndAtTheDepthBound)
{
    const auto folder = mainFolder();
    writeText (folder.getChildFile ("Top.qv"), "<Preset/>");
    writeText (folder.getChildFile ("Sub/Inner.qv"), "<Preset/>");
    // One link leads back to the top folder and one to the folder that holds it. A walk that
    // followed them freely would find the same files again at ever longer paths.
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Sub/Back To Top"), true));
    ASSERT_TRUE (folder.getChildFile ("Sub").createSymbolicLink (folder.getChildFile ("Sub/Itself"), true));

    // A chain of folders one deeper than the walk goes, and a shorter one.
    auto deep = folder;
    // Runs one level past the bound: the file at the bound is written inside the loop, and when
    // the loop ends the variable stands at the folder below it, where the next file goes.
    for (int level = 1; level <= PresetFolder::maximumDepth + 1; ++level)
    {
        deep = deep.getChildFile ("Level " + juce::String (level));
        if (level == PresetFolder::maximumDepth)
            writeText (deep.getChildFile ("Deepest Listed.qv"), "<Preset/>");
    }
    writeText (deep.getChildFile ("Too Deep.qv"), "<Preset/>");

    // "Inner" and "Top" appear once each although the links offer further ways to them.
    EXPECT_EQ (mainManager->getPresetNames(), juce::StringArray ({ "Deepest Listed", "Inner", "Top" }));
    EXPECT_EQ (mainManager->findPresetFile (folder, "Inner"), folder.getChildFile ("Sub/Inner.qv"));
    // The file exists, but a load by name goes no deeper than the list does.
    EXPECT_EQ (mainManager->loadPreset ("Too Deep"), PresetStatus::notFound);
    EXPECT_EQ (mainManager->loadPreset ("Deepest Listed"), PresetStatus::ok);
}

TEST_F (PresetFolderTest, PresetNamesSortNaturally)
{
    // Written out of order and in mixed case, so the sorted result can't come from the order of
    // creation.
    for (const auto* name : { "Pad 10", "pad 2", "Bass", "Pad 1", "bass 3" })
        writeText (mainFolder().getChildFile (juce::String (name) + ".qv"), "<Preset/>");

    // Digits compare as numbers, so 2 comes before 10, where a plain text sort would put "Pad 10"
    // right after "Pad 1". Case is ignored, which places "pad 2" between the two.
    EXPECT_EQ (mainManager->getPresetNames(), juce::StringArray ({ "Bass", "bass 3", "Pad 1", "pad 2", "Pad 10" }));
}
