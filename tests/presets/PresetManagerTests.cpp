/*
 * Checks saving, loading, listing and relocating presets on real files, with a main and a voice
 * variation manager working on one processor. The round trip tests set the parameters, save, move
 * everything away, load and compare with values noted at the save. Others parse the written XML,
 * log the callbacks, or put a file or folder in the way to force a failure. A save takes its
 * matrix rows from the live array into the manager, whereas a load is judged by the records the
 * manager then holds. The last test follows which file each manager regards as the one now
 * playing.
 */
#include "PresetTestSupport.h"
#include "presets/PresetData.h"
#include <vector>

using presettest::heldElsewhere;
using presettest::writeText;

namespace
{
// Adds nothing to the shared fixture, so each test sets the parameters and rows it depends on
// itself.
class PresetManagerTest : public presettest::PresetFixture
{
};

// Keeps the order in which the attributes stand, so comparing the result checks their order as
// well as their names.
juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));
    return names;
}

// Lists direct children only, in document order and with repeats, so an extra or misplaced block
// shows up.
juce::StringArray childTags (const juce::XmlElement& element)
{
    juce::StringArray tags;
    for (auto* child : element.getChildIterator())
        tags.add (child->getTagName());
    return tags;
}

// The same six names in two orders that differ only in the last two. Array comparison heeds order,
// so the lists cannot stand in for each other.
const juce::StringArray fileOrder { "sourceID", "destinationID", "amplitude", "isChild", "secondarySourceID", "parentId" };
const juce::StringArray mirrorOrder { "sourceID", "destinationID", "amplitude", "isChild", "parentId", "secondarySourceID" };
} // namespace

TEST_F (PresetManagerTest, MainFileHoldsBothStatesTheRowsAndTheMetadataInItsExactForm)
{
    setEveryParameter (processor.parameters, 0.2f);
    setEveryParameter (processor.voiceVarParameters, 0.3f);
    addThreeRows();

    // The notes hold an ampersand and a less-than sign on purpose: both must be escaped in the
    // file and come back unchanged when it is parsed.
    ASSERT_EQ (mainManager->savePreset ("Warm Pad", "Ann", "Pad", 4, "soft & slow <3"), PresetStatus::ok);

    const auto file = mainFolder().getChildFile ("Warm Pad.qv");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Takes out each complete CR LF pair and then looks for either character alone. A text such as
    // "a\r\nb\n" would leave a bare line feed and fail.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    const auto root = parse (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "Preset");
    EXPECT_EQ (root->getNumAttributes(), 0);
    // The order matters to the rest of the test, which picks the blocks by index 0 to 3.
    EXPECT_EQ (childTags (*root), juce::StringArray ({ "Parameters", "ModMatrix", "VoiceVarParams", "PatchInfo" }));

    // Both states as the framework writes them, each parameter at its value;
    // only the main state carries the saved name.
    const struct
    {
        const juce::XmlElement* element;
        juce::AudioProcessorValueTreeState* state;
    } states[] = { { root->getChildElement (0), &processor.parameters },
                   { root->getChildElement (2), &processor.voiceVarParameters } };
    for (const auto& [element, state] : states)
    {
        SCOPED_TRACE (element->getTagName());
        // One child per parameter of the state: together with the values checked below, this
        // catches a parameter left out of the file.
        EXPECT_EQ (element->getNumChildElements(), (int) valuesOf (*state).size());
        // The file holds plain values, not the 0 to 1 form, so they compare directly with the raw
        // parameter values.
        for (auto* param : element->getChildWithTagNameIterator ("PARAM"))
            EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"),
                             state->getRawParameterValue (param->getStringAttribute ("id"))->load())
                << param->getStringAttribute ("id");
    }
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("presetName"), "Warm Pad");
    EXPECT_FALSE (root->getChildElement (2)->hasAttribute ("presetName"));

    // One connection per live entry, attributes in the file's order.
    const auto* matrix = root->getChildElement (1);
    EXPECT_EQ (matrix->getNumAttributes(), 0);
    ASSERT_EQ (matrix->getNumChildElements(), 3);
    // The columns follow fileOrder, so the first row reads: LFO1 to FILTERFREQ, amount 0.25, not a
    // child, no second source, parent 1. Changing fileOrder means moving these columns too.
    const char* expected[][6] = { { "LFO1", "FILTERFREQ", "0.25", "0", "NONE", "1" },
                                  { "ADSR3", "REVERBDRYWET", "-0.5", "0", "MODWHEEL", "2" },
                                  { "MODWHEEL", "OSC3GAIN", "0.75", "1", "VELOCITY", "3" } };
    for (int row = 0; row < 3; ++row)
    {
        const auto* connection = matrix->getChildElement (row);
        EXPECT_EQ (connection->getTagName(), "Connection");
        EXPECT_EQ (attributeNames (*connection), fileOrder);
        for (int a = 0; a < 6; ++a)
        {
            // The amount is compared as a number, because the same value can be written with
            // different digits. The other attributes must match as text, with isChild as "0" or
            // "1".
            if (fileOrder[a] == "amplitude")
                EXPECT_EQ (connection->getDoubleAttribute ("amplitude"), juce::String (expected[row][a]).getDoubleValue());
            else
                EXPECT_EQ (connection->getStringAttribute (fileOrder[a]), expected[row][a]) << fileOrder[a];
        }
    }

    const auto* patchInfo = root->getChildElement (3);
    EXPECT_EQ (attributeNames (*patchInfo), juce::StringArray ({ "authorID", "typeID", "ratingID", "notesID", "dateID", "versionID" }));
    EXPECT_EQ (patchInfo->getStringAttribute ("authorID"), "Ann");
    EXPECT_EQ (patchInfo->getStringAttribute ("typeID"), "Pad");
    EXPECT_EQ (patchInfo->getStringAttribute ("ratingID"), "4");
    EXPECT_EQ (patchInfo->getStringAttribute ("notesID"), "soft & slow <3");
    EXPECT_EQ (patchInfo->getStringAttribute ("dateID"), juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));
    // Compared digit for digit: this is how 1.1 held as a float reads once widened to a double.
    EXPECT_EQ (patchInfo->getStringAttribute ("versionID"), "1.100000023841858");

    // The save copied the live rows into the manager and left the live array alone.
    ASSERT_EQ (liveConnections.size(), 3);
    // The live rows are turned into plain records first, the form in which the expected rows are
    // given.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (ConnectionInfo::fromConnection (liveConnections[row]), threeRowInfos()[(size_t) row]);
    EXPECT_EQ (mainManager->getConnectionInfos(), threeRowInfos());
    EXPECT_EQ (mainManager->getConnectionMirror().size(), 3);

    // The manager's element is the file's until the next matrix change
    // rewrites it in the mirror's order.
    EXPECT_TRUE (mainManager->getMatrixXml()->isEquivalentTo (matrix, false));
    // The comparison above counts attribute order, so it holds only before this call. Afterwards
    // the same rows are written with parentId ahead of secondarySourceID.
    mainManager->setMatrixConnections (liveConnections);
    EXPECT_EQ (attributeNames (*mainManager->getMatrixXml()->getChildElement (0)), mirrorOrder);
}

// Also pins down the locking around the callbacks: the matrix mutex is free while a name is
// reported and held while the load hook runs. Code placed in either one depends on that
// difference.
TEST_F (PresetManagerTest, MainPresetLoadedByNameBringsBackEveryParameterAndEveryRow)
{
    setEveryParameter (processor.parameters, 0.2f);
    setEveryParameter (processor.voiceVarParameters, 0.3f);
    addThreeRows();

    std::vector<juce::String> namesReported;
    // Starts at the failing value, so a callback that never runs fails the check too;
    // lockedDuringLoadHook works the same way.
    bool lockFreeDuringNameCallback = false;
    mainManager->presetNameCallback = [&] (juce::String name)
    {
        namesReported.push_back (name);
        lockFreeDuringNameCallback = ! heldElsewhere (matrixMutex);
    };
    int loadsReported = 0;
    bool lockedDuringLoadHook = false;
    mainManager->afterLoadHook = [&]
    {
        ++loadsReported;
        lockedDuringLoadHook = heldElsewhere (matrixMutex);
    };

    ASSERT_EQ (mainManager->savePreset ("Warm Pad", "Ann", "Pad", 4, ""), PresetStatus::ok);
    EXPECT_EQ (namesReported, std::vector<juce::String> { "Warm Pad" });
    EXPECT_TRUE (lockFreeDuringNameCallback);
    EXPECT_EQ (mainManager->getPresetName(), "Warm Pad");

    const auto savedMain = valuesOf (processor.parameters);
    const auto savedVoiceVariance = valuesOf (processor.voiceVarParameters);

    moveEveryParameterAway (processor.parameters);
    moveEveryParameterAway (processor.voiceVarParameters);
    // Proves that every value really moved. Otherwise a load that did nothing would pass the
    // comparisons further down.
    expectAllDifferent (valuesOf (processor.parameters), savedMain);
    expectAllDifferent (valuesOf (processor.voiceVarParameters), savedVoiceVariance);
    // Empties the manager's rows as well as the live array, so the three rows found after the load
    // can only come from the file.
    liveConnections.clear();
    mainManager->setMatrixConnections (liveConnections);
    // Replaces the name as well, so that "Warm Pad" at the end has to be the load's doing.
    mainManager->setPresetName ("Something else");

    ASSERT_EQ (mainManager->loadPreset ("Warm Pad"), PresetStatus::ok);

    expectSameValues (valuesOf (processor.parameters), savedMain);
    expectSameValues (valuesOf (processor.voiceVarParameters), savedVoiceVariance);
    EXPECT_EQ (mainManager->getConnectionInfos(), threeRowInfos());
    EXPECT_EQ (loadsReported, 1);
    EXPECT_TRUE (lockedDuringLoadHook);
    // The single entry is the one from the save.
    EXPECT_EQ (namesReported.size(), 1u) << "a load reports no name";
    EXPECT_EQ (mainManager->getPresetName(), "Warm Pad");
    EXPECT_EQ (processor.parameters.state.getType().toString(), "Parameters");
    EXPECT_EQ (processor.voiceVarParameters.state.getType().toString(), "VoiceVarParams");
}

// A voice variation must carry nothing of the main sound, so the test watches both the file's
// content and what stays untouched by the load.
TEST_F (PresetManagerTest, VoiceVariationPresetRoundTripsTheVoiceVarianceStateAlone)
{
    setEveryParameter (processor.parameters, 0.2f);
    setEveryParameter (processor.voiceVarParameters, 0.3f);
    addThreeRows();
    mainManager->setMatrixConnections (liveConnections);

    // One save passes metadata and the next passes none. Both files must end up with the same bare
    // PatchInfo, which shows that this kind of preset drops author, type, rating and notes.
    ASSERT_EQ (voiceManager->savePreset ("Wide", "Ann", "Pad", 5, "ignored"), PresetStatus::ok);
    ASSERT_EQ (voiceManager->savePreset ("Wide Too", {}, {}, 0, {}), PresetStatus::ok);

    for (const auto* name : { "Wide", "Wide Too" })
    {
        SCOPED_TRACE (name);
        const auto root = parse (voiceFolder().getChildFile (juce::String (name) + ".qvv"));
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getTagName(), "Preset");
        EXPECT_EQ (childTags (*root), juce::StringArray ({ "VoiceVarParams", "PatchInfo" }));
        EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("presetName"), name);
        EXPECT_EQ (root->getChildElement (1)->getNumAttributes(), 0);
        EXPECT_EQ (root->getChildElement (1)->getNumChildElements(), 0);
    }

    const auto savedVoiceVariance = valuesOf (processor.voiceVarParameters);
    moveEveryParameterAway (processor.parameters);
    moveEveryParameterAway (processor.voiceVarParameters);
    expectAllDifferent (valuesOf (processor.voiceVarParameters), savedVoiceVariance);
    // Taken after the main parameters were moved away, so a load that wrongly brought back their
    // values from the time of the save would be noticed.
    const auto mainBefore = valuesOf (processor.parameters);
    const auto mainNameBefore = mainManager->getPresetName();

    ASSERT_EQ (voiceManager->loadPreset ("Wide"), PresetStatus::ok);

    expectSameValues (valuesOf (processor.voiceVarParameters), savedVoiceVariance);
    expectSameValues (valuesOf (processor.parameters), mainBefore);
    // The rows handed to the main manager before the save must outlast the other manager's load.
    EXPECT_EQ (mainManager->getConnectionInfos(), threeRowInfos());
    EXPECT_EQ (voiceManager->getPresetName(), "Wide");
    EXPECT_EQ (mainManager->getPresetName(), mainNameBefore);
}

// Both files exist, each in its own folder with its own extension, so notFound means that a
// manager does not look among the other kind's files.
TEST_F (PresetManagerTest, EachKindListsAndLoadsOnlyItsOwnFiles)
{
    ASSERT_EQ (mainManager->savePreset ("Lead", {}, {}, 0, {}), PresetStatus::ok);
    ASSERT_EQ (voiceManager->savePreset ("Loose", {}, {}, 0, {}), PresetStatus::ok);

    EXPECT_EQ (mainManager->getPresetNames(), juce::StringArray ({ "Lead" }));
    EXPECT_EQ (voiceManager->getPresetNames(), juce::StringArray ({ "Loose" }));
    EXPECT_EQ (mainManager->loadPreset ("Loose"), PresetStatus::notFound);
    EXPECT_EQ (voiceManager->loadPreset ("Lead"), PresetStatus::notFound);
}

// Each file is saved with a different cutoff, which makes the value heard after a load tell which
// file was read: 500 for "Bass", 1500 for the "x2" in the sub-folder and 2500 for the one directly
// in the folder.
TEST_F (PresetManagerTest, ListingDescendsIntoSubFoldersAndFindsTheNearestFileFirst)
{
    auto cutoff = [this] { return processor.parameters.getRawParameterValue ("FILTERFREQ")->load(); };
    // Takes hertz and converts, because the parameter itself is set in the 0 to 1 form.
    auto setCutoff = [this] (float hz)
    {
        auto* parameter = processor.parameters.getParameter ("FILTERFREQ");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (hz));
    };

    // "Bass" lies only deep in a sub-folder; "x2" both in a sub-folder and
    // directly in the folder, where the folder's own file wins.
    setCutoff (500.0f);
    ASSERT_EQ (mainManager->savePreset ("Bass", {}, {}, 0, {}), PresetStatus::ok);
    ASSERT_TRUE (mainFolder().getChildFile ("Sub/Deep").createDirectory());
    ASSERT_TRUE (mainFolder().getChildFile ("Bass.qv").moveFileTo (mainFolder().getChildFile ("Sub/Deep/Bass.qv")));
    setCutoff (1500.0f);
    ASSERT_EQ (mainManager->savePreset ("x2", {}, {}, 0, {}), PresetStatus::ok);
    // Copied before the second save, so the copy keeps 1500 while the file in the folder is then
    // replaced with 2500.
    ASSERT_TRUE (mainFolder().getChildFile ("x2.qv").copyFileTo (mainFolder().getChildFile ("Sub/x2.qv")));
    setCutoff (2500.0f);
    ASSERT_EQ (mainManager->savePreset ("x2", {}, {}, 0, {}), PresetStatus::ok);

    // The first four count as presets, the one in a hidden folder included. The last three do not:
    // another kind's extension, a text file, and an extension in capitals. "Pad" and "pad" are two
    // files only where the file system tells case apart.
    for (const auto* path : { "x10.qv", "Pad.qv", "pad.qv", ".hidden/Lead.qv", "Other.qvv", "Notes.txt", "Upper.QV" })
        writeText (mainFolder().getChildFile (path), "<Preset/>");
    // A folder whose name ends like a preset must not be listed.
    mainFolder().getChildFile ("Folder.qv").createDirectory();

    const auto names = mainManager->getPresetNames();
    // Bass, Lead, the two pads, x2 twice and x10. A name found in two places is listed twice, and
    // numbers sort by value, so x2 comes before x10 although plain text order would reverse them.
    ASSERT_EQ (names.size(), 7);
    EXPECT_EQ (names[0], "Bass");
    EXPECT_EQ (names[1], "Lead");
    EXPECT_TRUE (names[2].equalsIgnoreCase ("pad") && names[3].equalsIgnoreCase ("pad") && names[2] != names[3])
        << "names differing only in case sit together";
    EXPECT_EQ (names[4], "x2");
    EXPECT_EQ (names[5], "x2");
    EXPECT_EQ (names[6], "x10");

    // Differs from the cutoff in every saved file, so a load that applied nothing cannot pass.
    setCutoff (8000.0f);
    ASSERT_EQ (mainManager->loadPreset ("Bass"), PresetStatus::ok);
    EXPECT_NEAR (cutoff(), 500.0f, 0.01f);
    ASSERT_EQ (mainManager->loadPreset ("x2"), PresetStatus::ok);
    EXPECT_NEAR (cutoff(), 2500.0f, 0.01f);
    EXPECT_EQ (mainManager->findPresetFile (mainFolder(), "Bass"), mainFolder().getChildFile ("Sub/Deep/Bass.qv"));
    EXPECT_EQ (mainManager->findPresetFile (mainFolder(), "x2"), mainFolder().getChildFile ("x2.qv"));
    // A name without a file gives an empty File, which callers have to test for.
    EXPECT_EQ (mainManager->findPresetFile (mainFolder(), "Nothing"), juce::File());
}

TEST_F (PresetManagerTest, SavingUnderAnExistingNameReplacesTheFileWithoutAsking)
{
    ASSERT_EQ (mainManager->savePreset ("Same", "First", {}, 1, {}), PresetStatus::ok);
    ASSERT_EQ (mainManager->savePreset ("Same", "Second", {}, 2, {}), PresetStatus::ok);

    const auto record = PresetData::readFromFile (mainFolder().getChildFile ("Same.qv"));
    ASSERT_TRUE (record.has_value());
    EXPECT_EQ (record->author, "Second");
    // Counts files of every extension and in sub-folders too, so a leftover under any name would
    // raise the number.
    EXPECT_EQ (mainFolder().findChildFiles (juce::File::findFiles, true).size(), 1) << "no temporary file is left";
}

// Both callbacks write to one log, so their order is checked as well as their number.
TEST_F (PresetManagerTest, OnlyACompleteSaveCallsTheSavedHookRightAfterTheNameCallback)
{
    std::vector<juce::String> calls;
    mainManager->presetNameCallback = [&] (juce::String name) { calls.push_back ("name " + name); };
    mainManager->presetSavedHook = [&] (juce::String name) { calls.push_back ("saved " + name); };
    // Plays the part of an owner that passes on the name after a load. The manager itself reports
    // none, so the log gains exactly one entry from the load below.
    mainManager->afterLoadHook = [&] { mainManager->presetNameCallback (mainManager->getPresetName()); };

    ASSERT_EQ (mainManager->savePreset ("Kept", {}, {}, 0, {}), PresetStatus::ok);
    EXPECT_EQ (calls, (std::vector<juce::String> { "name Kept", "saved Kept" }));

    // Cleared so that the final comparison covers the load and the two failing saves together: one
    // entry from the load, nothing from either failure.
    calls.clear();
    ASSERT_EQ (mainManager->loadPreset ("Kept"), PresetStatus::ok);
    writeText (mainFolder().getChildFile ("Blocked.qv/inside.txt"), "keeps the folder from being removed");
    EXPECT_EQ (mainManager->savePreset ("Blocked", {}, {}, 0, {}), PresetStatus::writeFailed);
    EXPECT_EQ (mainManager->savePreset ("", {}, {}, 0, {}), PresetStatus::emptyName);
    EXPECT_EQ (calls, (std::vector<juce::String> { "name Kept" })) << "a load reports its name through its owner's hook alone";
}

// Provokes two different failures and expects a status for each: the file cannot be put in place,
// or its folder cannot be had at all.
TEST_F (PresetManagerTest, FailedSaveIsReportedAndLeavesTheNameAndTheFolderAlone)
{
    std::vector<juce::String> namesReported;
    mainManager->presetNameCallback = [&] (juce::String name) { namesReported.push_back (name); };
    ASSERT_EQ (mainManager->savePreset ("Kept", {}, {}, 0, {}), PresetStatus::ok);
    // Drops the entry from the save that worked; whatever is logged from here on comes from a
    // failed one.
    namesReported.clear();

    // A folder stands where the file would go: the write cannot replace it.
    writeText (mainFolder().getChildFile ("Blocked.qv/inside.txt"), "keeps the folder from being removed");
    EXPECT_EQ (mainManager->savePreset ("Blocked", {}, {}, 0, {}), PresetStatus::writeFailed);
    EXPECT_TRUE (mainFolder().getChildFile ("Blocked.qv").isDirectory());

    // The folder vanished and a file took its place: it cannot be made again.
    const auto relocated = PresetFolder::defaultRoot().getChildFile ("Elsewhere/Main");
    // The move has to succeed first, so that the manager holds a folder which then disappears
    // behind its back.
    ASSERT_EQ (mainManager->setPresetFolder (relocated), PresetStatus::ok);
    ASSERT_TRUE (relocated.deleteRecursively());
    writeText (relocated, "not a folder");
    EXPECT_EQ (mainManager->savePreset ("Lost", {}, {}, 0, {}), PresetStatus::folderUnavailable);

    EXPECT_TRUE (namesReported.empty());
    EXPECT_EQ (mainManager->getPresetName(), "Kept");
    // The search covers the whole root. The folder named Blocked.qv is no file and the plain file
    // at Elsewhere/Main lacks the extension, so Kept.qv alone remains.
    EXPECT_EQ (PresetFolder::findPresetFiles (PresetFolder::defaultRoot(), "qv").size(), 1)
        << "only the first save left a file, and no temporary file is left";
}

TEST_F (PresetManagerTest, MirrorFollowsTheLiveArrayAndLeavesOutValuesThatAreGone)
{
    addThreeRows();
    // Destroys the source of the second row while the row itself stays in the live array, so the
    // mirror has to cope with a connection whose value is gone.
    adsr3.reset();
    mainManager->setMatrixConnections (liveConnections);

    // The row is kept with an empty source ID; the others must not shift or vanish.
    auto infos = threeRowInfos();
    infos[1].sourceID = {};
    EXPECT_EQ (mainManager->getConnectionInfos(), infos);

    const auto mirrorElement = mainManager->getMatrixXml();
    EXPECT_EQ (mirrorElement->getTagName(), "ModMatrix");
    EXPECT_EQ (attributeNames (*mirrorElement->getChildElement (0)), mirrorOrder);
    auto withoutSource = mirrorOrder;
    // Index 0 is sourceID. The attribute is left out altogether, not written as an empty text.
    withoutSource.remove (0);
    EXPECT_EQ (attributeNames (*mirrorElement->getChildElement (1)), withoutSource);

    ASSERT_EQ (mainManager->savePreset ("Gone", {}, {}, 0, {}), PresetStatus::ok);
    const auto saved = parse (mainFolder().getChildFile ("Gone.qv"));
    // The first index picks the ModMatrix block and the second its second row, so the gap seen in
    // the mirror must reach the saved file too.
    EXPECT_FALSE (saved->getChildElement (1)->getChildElement (1)->hasAttribute ("sourceID"));

    // The element is the processor's to replace (a state restore) and a copy.
    auto restored = juce::parseXML ("<ModMatrix><Connection sourceID=\"LFO2\"/></ModMatrix>");
    mainManager->setMatrixXml (*restored);
    // Emptying the original after handing it over shows that the manager holds its own copy: one
    // child remains there.
    restored->deleteAllChildElements();
    EXPECT_EQ (mainManager->getMatrixXml()->getNumChildElements(), 1);

    // Clearing the mirror keeps the records the processor rebuilds from.
    mainManager->clearConnectionMirror();
    EXPECT_EQ (mainManager->getConnectionMirror().size(), 0);
    // The records are kept apart from both the element and the mirror, so neither replacing the
    // one nor clearing the other has touched them.
    EXPECT_EQ (mainManager->getConnectionInfos(), infos);

    liveConnections.clear();
    // Unlike clearing the mirror, passing in an empty live array removes the records as well.
    mainManager->setMatrixConnections (liveConnections);
    EXPECT_EQ (mainManager->getMatrixXml()->getNumChildElements(), 0);
    EXPECT_TRUE (mainManager->getConnectionInfos().empty());
}

// The paths lie several levels below folders that do not exist yet, so creating them has to make
// the parents too.
TEST_F (PresetManagerTest, RelocatedFolderIsCreatedOrRefused)
{
    const auto root = PresetFolder::defaultRoot().getChildFile ("Moved/Library");
    ASSERT_EQ (PresetFolder::createPresetFolders (root), PresetStatus::ok);
    EXPECT_TRUE (PresetFolder::mainFolder (root).isDirectory());
    EXPECT_TRUE (PresetFolder::voiceVariationFolder (root).isDirectory());

    const auto fresh = PresetFolder::defaultRoot().getChildFile ("Fresh/Presets/Voice Variations");
    ASSERT_EQ (voiceManager->setPresetFolder (fresh), PresetStatus::ok);
    ASSERT_EQ (voiceManager->savePreset ("Moved", {}, {}, 0, {}), PresetStatus::ok);
    EXPECT_TRUE (fresh.getChildFile ("Moved.qvv").existsAsFile());
    // Listing must follow the move at once, just as saving does.
    EXPECT_EQ (voiceManager->getPresetNames(), juce::StringArray ({ "Moved" }));

    // A root below a plain file cannot hold folders: refused, nothing moves.
    const auto blocker = PresetFolder::defaultRoot().getChildFile ("Blocker");
    writeText (blocker, "a file");
    EXPECT_EQ (PresetFolder::createPresetFolders (blocker), PresetStatus::folderUnavailable);
    EXPECT_EQ (voiceManager->setPresetFolder (PresetFolder::voiceVariationFolder (blocker)), PresetStatus::folderUnavailable);
    // A refused move keeps the earlier folder, so the manager can still save and load there.
    EXPECT_EQ (voiceManager->getPresetFolder(), fresh);
}

// The folders must be there before anything is saved. The extensions are stored without their dot,
// so code that builds a file name has to add it.
TEST_F (PresetManagerTest, ManagerCreatesItsDefaultFolderUnderDocuments)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_TRUE (documents.getChildFile ("TavrinAudio/Quorvane/Presets/Main").isDirectory());
    EXPECT_TRUE (documents.getChildFile ("TavrinAudio/Quorvane/Presets/Voice Variations").isDirectory());
    EXPECT_EQ (mainFolder(), documents.getChildFile ("TavrinAudio/Quorvane/Presets/Main"));
    EXPECT_EQ (mainManager->fileExtension, "qv");
    EXPECT_EQ (voiceManager->fileExtension, "qvv");
}

// The file a re-save may replace is the one whose sound plays: what the last
// load applied or the last save wrote, never a file that did not load, one of
// the same name elsewhere or one that is gone. Known only by its name (a
// state restore), it must read as a preset.
TEST_F (PresetManagerTest, ThePlayingFileIsTheOneLoadedOrSavedLastAndNeverOneThatDidNotLoad)
{
    EXPECT_EQ (mainManager->getPlayingPresetFile(), juce::File()) << "nothing loaded or saved yet";

    ASSERT_EQ (mainManager->savePreset ("Warm", {}, {}, 0, {}), PresetStatus::ok);
    const auto warm = mainFolder().getChildFile ("Warm.qv");
    EXPECT_EQ (mainManager->getPlayingPresetFile(), warm);

    // A file that does not load changes neither the sound nor its file.
    writeText (mainFolder().getChildFile ("Broken.qv"), juce::String::repeatedString (" ", 10) + "<Patch/>");
    // The text is well formed after its leading spaces but has a foreign root, so it is refused
    // for its kind and not as malformed.
    EXPECT_EQ (mainManager->loadPreset ("Broken"), PresetStatus::wrongKind);
    EXPECT_EQ (mainManager->getPlayingPresetFile(), warm);

    // The file picked, not the one of its name that a lookup finds first.
    const auto deeper = mainFolder().getChildFile ("Pads/Warm.qv");
    ASSERT_TRUE (deeper.getParentDirectory().createDirectory());
    // The copy has the same name and content, so only the path can tell the two apart. A lookup by
    // name would return the one directly in the folder.
    ASSERT_TRUE (warm.copyFileTo (deeper));
    ASSERT_EQ (mainManager->loadPresetFile (deeper), PresetStatus::ok);
    EXPECT_EQ (mainManager->getPlayingPresetFile(), deeper);

    ASSERT_TRUE (deeper.deleteFile());
    // Warm.qv still stands in the main folder under the same name, yet it must not be offered in
    // place of the deleted file, because it is not the one that was loaded.
    EXPECT_EQ (mainManager->getPlayingPresetFile(), juce::File()) << "its file is gone";

    // Known by name alone: the file of that name, while it reads as a preset.
    mainManager->setPresetName ("Warm");
    // Setting the name drops the remembered file, so the lookup by name now applies and finds the
    // file in the main folder.
    EXPECT_EQ (mainManager->getPlayingPresetFile(), warm);
    // The length is passed explicitly because the bytes are zeros, which would end a text at once.
    // The file still exists under its name, so only reading it can rule it out.
    ASSERT_TRUE (warm.replaceWithData ("\0\0\0\0", 4));
    EXPECT_EQ (mainManager->getPlayingPresetFile(), juce::File()) << "a damaged file is not the sound playing";

    // Each kind keeps its own.
    ASSERT_EQ (voiceManager->savePreset ("Wide", {}, {}, 0, {}), PresetStatus::ok);
    EXPECT_EQ (voiceManager->getPlayingPresetFile(), voiceFolder().getChildFile ("Wide.qvv"));
    // Saving through the other manager must not give this one a playing file.
    EXPECT_EQ (mainManager->getPlayingPresetFile(), juce::File());
}
