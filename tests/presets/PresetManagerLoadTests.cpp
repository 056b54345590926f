/*
 * Checks what a load may do to a sound that is already playing: a refused file must leave
 * parameters, matrix rows and name alone, while an accepted one changes just the blocks it holds.
 * The fixture gives the processor a recognisable sound and hooks a counter into both managers. The
 * tests then write or damage files in the preset folders, load them by name, and either compare a
 * snapshot taken before the load or read single parameters back. The counter is shared by both
 * managers, so a test must reset it between loads that succeed.
 */
#include "PresetTestSupport.h"
#include "presets/PresetData.h"
#include <functional>
#include <optional>
#include <vector>

using presettest::writeText;

namespace
{
// A sound to protect: non-default parameters in both states, three stored
// rows, a current name; and a count of the loads that reached the hook.
class PresetLoadTest : public presettest::PresetFixture
{
protected:
    // The rows go first into the live array and from there into the main manager, because the
    // snapshots read the manager's records and not the live array. The hooks come last, so nothing
    // done while setting up is counted.
    void SetUp() override
    {
        PresetFixture::SetUp();
        setEveryParameter (processor.parameters, 0.2f);
        setEveryParameter (processor.voiceVarParameters, 0.3f);
        addThreeRows();
        mainManager->setMatrixConnections (liveConnections);
        mainManager->setPresetName ("Current");
        mainManager->afterLoadHook = [this] { ++loadsApplied; };
        voiceManager->afterLoadHook = [this] { ++loadsApplied; };
    }

    // A snapshot for comparing before and after a load. The rows and the name are the main
    // manager's, also when the voice variation manager does the loading.
    struct Sound
    {
        presettest::ParameterValues main, voiceVariance;
        std::vector<ConnectionInfo> rows;
        juce::String name;
    };

    Sound currentSound()
    {
        return { valuesOf (processor.parameters), valuesOf (processor.voiceVarParameters),
                 mainManager->getConnectionInfos(), mainManager->getPresetName() };
    }

    // Besides comparing the snapshot, this demands that no load hook has run since the counter was
    // last zero, so it fits only where no load has succeeded in between. Take the snapshot after
    // any save, since a save changes the current name.
    void expectUnchanged (const Sound& before)
    {
        const auto now = currentSound();
        expectSameValues (now.main, before.main);
        expectSameValues (now.voiceVariance, before.voiceVariance);
        EXPECT_EQ (now.rows, before.rows);
        EXPECT_EQ (now.name, before.name);
        EXPECT_EQ (loadsApplied, 0);
    }

    // Gives the parameter in its own units, such as 1234 for a cutoff, not in the 0 to 1 form the
    // host uses. The id must exist, because the framework returns a null pointer for an unknown
    // one.
    float raw (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        return state.getRawParameterValue (id)->load();
    }

    // Gets genuine file text by way of a real save, so the cases start from what the manager
    // itself writes. The check is EXPECT because a fatal assertion cannot be used in a function
    // that returns a value.
    juce::String savedText (PresetManager& manager, const juce::String& name)
    {
        EXPECT_EQ (manager.savePreset (name, "Ann", "Pad", 3, {}), PresetStatus::ok);
        const auto file = manager.getPresetFolder().getChildFile (name + "." + manager.fileExtension);
        const auto text = file.loadFileAsString();
        // With the file gone, later lookups cannot find it and the manager has no playing file
        // left, which the finite number test relies on.
        file.deleteFile();
        return text;
    }

    // Raised by the hooks of both managers; a test that loads successfully more than once sets it
    // back by hand.
    int loadsApplied = 0;
};
} // namespace

// Each text is stored under its case's name with the right extension, so the lookup succeeds and
// the refusal can only come from the content.
TEST_F (PresetLoadTest, BadFilesAreRefusedWithTheirReasonAndChangeNothing)
{
    const auto mainText = savedText (*mainManager, "Genuine");
    const auto variationText = savedText (*voiceManager, "Genuine Variation");

    struct Case
    {
        const char* name;
        juce::String text;
        PresetStatus expected;
    };
    // Each text isolates one reason. The entities expand to just 8 x 6 x 6 = 288 characters, so
    // that file is refused for declaring them, not for its size. "Too Deep" puts
    // maximumNestingDepth elements inside the root, one level more than the constant. "Huge" pads
    // a genuine preset with a comment as long as the whole size limit, so it stays well formed and
    // only its length is wrong.
    const Case cases[] = {
        { "Empty", "", PresetStatus::malformed },
        { "Blank", "  \r\n\t", PresetStatus::malformed },
        { "Garbage", "this is not a preset", PresetStatus::malformed },
        { "Truncated", mainText.substring (0, mainText.length() / 2), PresetStatus::malformed },
        { "Entity Bomb",
          "<?xml version=\"1.0\"?><!DOCTYPE Preset [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;\">]><Preset><Parameters presetName=\"&c;\"/></Preset>",
          PresetStatus::unsafeXml },
        { "External", "<!DOCTYPE Preset SYSTEM \"/etc/passwd\"><Preset/>", PresetStatus::unsafeXml },
        { "Instruction Before Text", "<?xml version=\"1.0\"?><Preset><Parameters><?x?>a</Parameters></Preset>",
          PresetStatus::unsafeXml },
        { "Too Deep", "<Preset>" + juce::String::repeatedString ("<a>", PresetFormat::maximumNestingDepth)
                          + juce::String::repeatedString ("</a>", PresetFormat::maximumNestingDepth) + "</Preset>",
          PresetStatus::tooDeep },
        { "Huge", mainText + "<!--" + juce::String::repeatedString (" ", (int) PresetFormat::maximumFileSize) + "-->",
          PresetStatus::tooLarge },
        { "Foreign Root", "<Settings><Parameters/></Settings>", PresetStatus::wrongKind },
        { "Foreign Child", "<Preset><Parameters/><Other/></Preset>", PresetStatus::wrongKind },
        { "Text In Root", "<Preset>hello<Parameters/></Preset>", PresetStatus::wrongKind },
        { "Renamed Variation", variationText, PresetStatus::wrongKind },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = mainFolder().getChildFile (juce::String (c.name) + ".qv");
        writeText (file, c.text);
        const auto before = currentSound();

        EXPECT_EQ (mainManager->loadPreset (c.name), c.expected);
        expectUnchanged (before);
        // The reader that yields a record without applying it must refuse the same files as the
        // load does.
        EXPECT_FALSE (PresetData::readFromFile (file).has_value());
    }

    // A main file renamed to a voice variation is refused by that manager.
    writeText (voiceFolder().getChildFile ("Renamed Main.qvv"), mainText);
    // One snapshot serves the rest of the test: every load from here on is refused, so the same
    // sound must survive them all.
    const auto before = currentSound();
    EXPECT_EQ (voiceManager->loadPreset ("Renamed Main"), PresetStatus::wrongKind);
    expectUnchanged (before);

    // A link to nothing is no preset file.
    ASSERT_TRUE (mainFolder().getChildFile ("Nowhere").createSymbolicLink (mainFolder().getChildFile ("Dangling.qv"), true));
    EXPECT_EQ (mainManager->loadPreset ("Dangling"), PresetStatus::notFound);
    expectUnchanged (before);

    // Nested past what the framework's recursive parser survives: refused
    // before it is parsed, for either kind of preset.
    const auto deep = "<Preset>" + juce::String::repeatedString ("<a>", 40000) + juce::String::repeatedString ("</a>", 40000)
                    + "</Preset>";
    writeText (mainFolder().getChildFile ("Deep.qv"), deep);
    writeText (voiceFolder().getChildFile ("Deep.qvv"), deep);
    EXPECT_EQ (mainManager->loadPreset ("Deep"), PresetStatus::tooDeep);
    EXPECT_EQ (voiceManager->loadPreset ("Deep"), PresetStatus::tooDeep);
    EXPECT_FALSE (PresetData::readFromFile (mainFolder().getChildFile ("Deep.qv")).has_value());
    expectUnchanged (before);
}

// Puts real files where the path-like names would lead, so that notFound shows the name was not
// followed as a path, rather than that nothing was there.
TEST_F (PresetLoadTest, NamesNeverReachOutsideThePresetFolder)
{
    // Taken as a path from the voice variation folder, "../Voice Variations/Wide" with that
    // manager's extension would lead to this very file. Saving before the snapshot keeps the save
    // out of the comparison.
    ASSERT_EQ (voiceManager->savePreset ("Wide", {}, {}, 0, {}), PresetStatus::ok);
    writeText (mainFolder().getParentDirectory().getChildFile ("Outside.qv"), "<Preset><Parameters/></Preset>");
    const auto before = currentSound();

    for (const auto* name : { "../Voice Variations/Wide", "../Outside", "~/Outside", "/etc/passwd", "Main/../Outside" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (mainManager->loadPreset (name), PresetStatus::notFound);
        EXPECT_EQ (voiceManager->loadPreset (name), PresetStatus::notFound);
    }
    // An empty name has a status of its own, so a caller can tell it from a name that matches no
    // file.
    EXPECT_EQ (mainManager->loadPreset ({}), PresetStatus::emptyName);
    expectUnchanged (before);
}

// Separates a block that is absent, which leaves its part of the sound alone, from one that is
// present but empty, which replaces it.
TEST_F (PresetLoadTest, GenuineFilesWithFewerChildrenApplyWhatTheyHold)
{
    // These values serve twice: as the result expected where a file lacks the block, and as the
    // starting point restored before each case.
    const float cutoffBefore = raw (processor.parameters, "FILTERFREQ");
    const float offsetBefore = raw (processor.voiceVarParameters, "V1CUTOFF");
    const auto rowsBefore = threeRowInfos();
    // A matrix block without a usable connection leaves one placeholder row, not an empty list.
    const std::vector<ConnectionInfo> placeholderOnly { ConnectionInfo::placeholder() };

    const juce::String parameters = "<Parameters><PARAM id=\"FILTERFREQ\" value=\"1234\"/></Parameters>";
    const juce::String voiceVariance = "<VoiceVarParams><PARAM id=\"V1CUTOFF\" value=\"-300\"/></VoiceVarParams>";

    struct Case
    {
        const char* name;
        juce::String xml;
        float cutoff, offset;
        std::vector<ConnectionInfo> rows;
    };
    // Without a ModMatrix the three rows stay; with an empty one, or one holding only unknown
    // tags, the placeholder replaces them. A Connection with just its two IDs gets "NONE", 1.0,
    // false and 0 for the rest. The last case shows that block tags match whatever their case.
    const Case cases[] = {
        { "No Children", "<Preset/>", cutoffBefore, offsetBefore, rowsBefore },
        { "Parameters Only", "<Preset>" + parameters + "</Preset>", 1234.0f, offsetBefore, rowsBefore },
        { "Empty Matrix", "<Preset>" + parameters + "<ModMatrix/></Preset>", 1234.0f, offsetBefore, placeholderOnly },
        { "Matrix Of Strangers", "<Preset>" + parameters + "<ModMatrix><Link/></ModMatrix></Preset>", 1234.0f,
          offsetBefore, placeholderOnly },
        { "No Patch Info",
          "<Preset>" + parameters + "<ModMatrix><Connection sourceID=\"LFO2\" destinationID=\"FILTERRES\"/></ModMatrix>"
              + voiceVariance + "</Preset>",
          1234.0f, -300.0f, { { "LFO2", "FILTERRES", "NONE", 1.0f, false, 0 } } },
        { "Tags In Other Case",
          "<preset><parameters><PARAM id=\"FILTERFREQ\" value=\"1234\"/></parameters><MODMATRIX/>"
          "<voicevarparams><PARAM id=\"V1CUTOFF\" value=\"-300\"/></voicevarparams><patchinfo/></preset>",
          1234.0f, -300.0f, placeholderOnly },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The setter takes 0 to 1, so the range converts the real value first. Without this reset
        // "Empty Matrix" would find the 1234 left by "Parameters Only" and pass even if its own
        // load applied nothing.
        processor.parameters.getParameter ("FILTERFREQ")->setValueNotifyingHost (
            processor.parameters.getParameterRange ("FILTERFREQ").convertTo0to1 (cutoffBefore));
        processor.voiceVarParameters.getParameter ("V1CUTOFF")->setValueNotifyingHost (
            processor.voiceVarParameters.getParameterRange ("V1CUTOFF").convertTo0to1 (offsetBefore));
        mainManager->setMatrixConnections (liveConnections);
        loadsApplied = 0;

        writeText (mainFolder().getChildFile (juce::String (c.name) + ".qv"), c.xml);
        ASSERT_EQ (mainManager->loadPreset (c.name), PresetStatus::ok);

        // The tolerance allows for rounding on the way through the 0 to 1 form, which the reset
        // above uses.
        EXPECT_NEAR (raw (processor.parameters, "FILTERFREQ"), c.cutoff, 0.01f);
        EXPECT_NEAR (raw (processor.voiceVarParameters, "V1CUTOFF"), c.offset, 0.01f);
        EXPECT_EQ (mainManager->getConnectionInfos(), c.rows);
        // Even the file without children counts as one applied load, so the hook runs although no
        // value changed.
        EXPECT_EQ (loadsApplied, 1);

        // The states keep their own names, so the plug-in state still finds them.
        EXPECT_EQ (processor.parameters.state.getType().toString(), "Parameters");
        EXPECT_EQ (processor.voiceVarParameters.state.getType().toString(), "VoiceVarParams");
        // The files carry no presetName, so the name has to come from the one asked for. "No
        // Children" expects the old cutoff and is left out, so this test settles nothing about the
        // name there.
        if (c.cutoff != cutoffBefore)
        {
            EXPECT_EQ (mainManager->getPresetName(), c.name);
        }
    }
}

// A value that is not a finite number, in any block a load applies, refuses
// the whole file of either kind as a damaged one is refused: nothing changes
// and the file stays as it is. Numbers in every form a writer uses still load.
TEST_F (PresetLoadTest, AValueThatIsNotAFiniteNumberRefusesTheWholeFile)
{
    // Both texts are valid as they stand, so the single thing a case alters is the only ground for
    // refusing it.
    const auto mainText = savedText (*mainManager, "Genuine");
    const auto variationText = savedText (*voiceManager, "Genuine Variation");
    // Looks in every block of the root for an entry with this id, so it reaches voice variance
    // values inside a main file too. An id that matches nothing leaves the values valid; the load
    // would then succeed and the case fail visibly.
    const auto withValue = [] (const juce::String& text, const juce::String& id, const juce::String& attribute,
                               const juce::String& value)
    {
        auto root = juce::parseXML (text);
        for (auto* block : root->getChildIterator())
            if (auto* entry = block->getChildByAttribute ("id", id))
                entry->setAttribute (attribute, value);
        return root->toString();
    };
    // Relies on ModMatrix being the second child of a saved main file. The new row follows the
    // three genuine ones, so a bad amount must be caught in a later row as well.
    const auto withAmount = [&mainText] (const juce::String& amount)
    {
        auto root = juce::parseXML (mainText);
        auto* row = root->getChildElement (1)->createNewChildElement ("Connection");
        row->setAttribute ("sourceID", "LFO1");
        row->setAttribute ("destinationID", "FILTERFREQ");
        row->setAttribute ("amplitude", amount);
        return root->toString();
    };

    struct Case
    {
        const char* name;
        PresetManager* manager;
        juce::String text;
    };
    // The large numbers probe two limits: 1e400 does not fit a double, whereas 1e39 does but
    // exceeds the largest float, about 3.4e38. "0.5abc" must not pass as 0.5 on the strength of
    // its first characters. The playedValue case shows that value is not the only attribute
    // checked.
    const Case cases[] = {
        { "Letters", mainManager.get(), withValue (withValue (mainText, "OUTGAIN", "value", "abc"), "FILTERFREQ", "value", "abc") },
        { "Not A Number", mainManager.get(), withValue (mainText, "FILTERFREQ", "value", "nan") },
        { "Infinite", mainManager.get(), withValue (mainText, "OUTGAIN", "value", "inf") },
        { "Minus Infinite", mainManager.get(), withValue (mainText, "ATTACK", "value", "-inf") },
        { "Number And Letters", mainManager.get(), withValue (mainText, "OUTGAIN", "value", "0.5abc") },
        { "Empty Value", mainManager.get(), withValue (mainText, "VOICEMODE", "value", "") },
        { "Exponent Too Long", mainManager.get(), withValue (mainText, "DELAYFEEDBACK", "value", "7e12345678901") },
        { "Beyond A Double", mainManager.get(), withValue (mainText, "OUTGAIN", "value", "1e400") },
        { "Beyond A Float", mainManager.get(), withValue (mainText, "FILTERFREQ", "value", "1e39") },
        { "Matrix Amount Beyond A Float", mainManager.get(), withAmount ("-1e39") },
        { "Variation Beyond A Float", voiceManager.get(), withValue (variationText, "V2RESO", "value", "-1e39") },
        { "Played Value", mainManager.get(), withValue (mainText, "OSC1COARSE", "playedValue", "abc") },
        { "Voice Variance In A Main File", mainManager.get(), withValue (mainText, "V2RESO", "value", "NaN") },
        { "Matrix Amount", mainManager.get(), withAmount ("abc") },
        { "Matrix Amount Not A Number", mainManager.get(), withAmount ("nan") },
        { "Variation", voiceManager.get(), withValue (variationText, "V2RESO", "value", "nan") },
        { "Variation Letters", voiceManager.get(), withValue (variationText, "V1CUTOFF", "value", "abc") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = c.manager->getPresetFolder().getChildFile (juce::String (c.name) + "." + c.manager->fileExtension);
        writeText (file, c.text);
        const auto before = currentSound();

        EXPECT_EQ (c.manager->loadPreset (c.name), PresetStatus::notANumber);
        expectUnchanged (before);
        EXPECT_EQ (file.loadFileAsString(), c.text) << "the file is untouched";
        // The genuine file this manager saved last was deleted by savedText, so an empty result
        // shows that the refused file did not take its place.
        EXPECT_EQ (c.manager->getPlayingPresetFile(), juce::File());
        file.deleteFile();
    }

    // Every form a number may take still loads, exactly.
    writeText (mainFolder().getChildFile ("Forms.qv"),
               withValue (withValue (withValue (mainText, "OUTGAIN", "value", " 0.25 "), "FILTERFREQ", "value", "1.5e3"),
                          "ATTACK", "value", "+.5"));
    // Spaces around the number, an exponent and a leading plus sign without a zero are all
    // accepted: "1.5e3" arrives as 1500 and "+.5" as 0.5.
    ASSERT_EQ (mainManager->loadPreset ("Forms"), PresetStatus::ok);
    EXPECT_NEAR (raw (processor.parameters, "OUTGAIN"), 0.25f, 1.0e-6f);
    EXPECT_EQ (raw (processor.parameters, "FILTERFREQ"), 1500.0f);
    EXPECT_EQ (raw (processor.parameters, "ATTACK"), 0.5f);
}
