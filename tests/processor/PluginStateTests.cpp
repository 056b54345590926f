// The plug-in state as the host keeps it: the block's form, a full round trip
// into a new instance, and blocks that must change nothing.
#include "ProcessorTestSupport.h"
#include "processor/PluginState.h"

#include <cstring>
#include <random>

using namespace processortest;

namespace
{
// A value in 0..1 that differs from parameter to parameter.
float spread (int index)
{
    // Steps through the fractions of a multiple of an irrational number, so values spread over the
    // range and neighbours lie far apart: index 0 gives about 0.668 and index 1 about 0.286. A
    // value restored to the wrong parameter therefore stands out.
    return (float) std::fmod (0.05 + 0.6180339887498949 * (index + 1), 1.0);
}

// Gives every parameter of both states a value of its own (the host's way).
void setEveryParameter (QuorvaneAudioProcessor& processor)
{
    // Counts in the host's order, which covers both states, so the same parameter gets the same
    // value on every run.
    int index = 0;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (spread (index++));
}

// The "Master" element of a block, or nullptr.
std::unique_ptr<juce::XmlElement> masterOf (const juce::MemoryBlock& block)
{
    // Also null when the header is wrong or the text does not parse, so callers that expect a tree
    // check for it.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// Lets the framework write the header, so a test can edit the tree and still hand over a
// well-formed block.
juce::MemoryBlock blockFrom (const juce::XmlElement& master)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (master, block);
    return block;
}

// Writes the frame by hand, so the text need not be valid XML: four bytes of magic, four of
// length, the text and a closing zero. The magic is written lowest byte first, which gives the
// "VC2!" that the form test expects.
juce::MemoryBlock blockFromText (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // Counts bytes, not characters, and leaves out the closing zero.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return block;
}

// A block of raw text bytes, which need not be UTF-8.
juce::MemoryBlock blockFromBytes (const char* bytes)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) std::strlen (bytes));
    // Copies the bytes untouched, where a string would have to be valid text first. The extra byte
    // is the terminator; a zero inside the text would end it early.
    out.write (bytes, std::strlen (bytes) + 1);
    return block;
}

// Supplies a prepared source processor to save from. Tests build their own target, so that a
// restore cannot succeed merely because the values were there already.
class PluginStateFixture : public ::testing::Test
{
protected:
    std::unique_ptr<QuorvaneAudioProcessor> source = makePrepared();

    // Adds four different rows: a plain one, one with a negative amount, one with a secondary
    // source and an amount above 1, and one created with empty arguments.
    void addRows (QuorvaneAudioProcessor& processor)
    {
        processor.addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
        processor.addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, -0.25f);
        processor.addConnection ("V3MOD", "OSC2FINE", "ADSR2", -1, false, 1.7f);
        processor.modMatrixInterface.onAddRow ({}, {});
    }
};
} // namespace

// Looks at raw bytes first and the parsed tree second, so a change to the frame is told apart from
// a change to the contents.
TEST_F (PluginStateFixture, BlockIsTheFrameworksXmlFormWithTheMasterTree)
{
    const auto block = stateOf (*source);
    const auto* bytes = static_cast<const char*> (block.getData());
    // Nine bytes are the frame alone: 4 of magic, 4 of length and 1 closing zero. Anything longer
    // has text, and the reads below stay inside the block.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The stored length covers the text without the frame, hence the block's size less 9.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_FALSE (juce::String (bytes + 8, block.getSize() - 9).containsChar ('\n'));

    const auto master = masterOf (block);
    ASSERT_NE (master, nullptr);
    // Order matters as well as presence, because a restore takes the main parameters only from the
    // first place.
    const juce::StringArray tags { "Parameters", "ModMatrix", "VoiceVarParams", "ParameterGroups", "PersistentPresetData" };
    // Asserted so that each index in the loop has an element.
    ASSERT_EQ (master->getNumChildElements(), tags.size());
    for (int i = 0; i < tags.size(); ++i)
        EXPECT_EQ (master->getChildElement (i)->getTagName(), tags[i]);

    struct Group { const char* group; const char* id; const char* value; };
    const Group groups[] = { { "Audio Settings", "oversampling", "0" }, { "Audio Settings", "processing mode", "0" },
                             { "UI Settings", "lfo graphics", "1" }, { "UI Settings", "oscilloscope mode", "0" } };
    for (const auto& g : groups)
    {
        const auto* group = master->getChildByName ("ParameterGroups")->getChildByAttribute ("name", g.group);
        ASSERT_NE (group, nullptr);
        EXPECT_EQ (group->getChildByAttribute ("id", g.id)->getStringAttribute ("value"), g.value) << g.id;
    }
}

// Everything is set before the state is saved, and a second prepared processor then restores it.
// The test ends by saving again, which shows that nothing changes over a second pass.
TEST_F (PluginStateFixture, EveryParameterRowAndNameComesBackInANewInstance)
{
    setEveryParameter (*source);
    buildAskedVoices (*source);
    addRows (*source);
    source->mainPresetManager.presetNameCallback ("Warm Keys");
    source->varPresetManager.presetNameCallback ("Loose");

    const auto block = stateOf (*source);
    auto restored = makePrepared();
    restored->setStateInformation (block.getData(), (int) block.getSize());

    const auto expected = allParameterValues (*source);
    const auto actual = allParameterValues (*restored);
    // Fixes the number of parameters, so one missing from both instances cannot go unnoticed.
    ASSERT_EQ (actual.size(), 393u);
    // Compares with a small tolerance, since the values went out as text and came back.
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (actual.at (id), value) << id;

    // The rows come back, each rebuilt on the new instance's voices.
    const auto sourceRows = rowsOnly (liveRows (*source));
    const auto restoredRows = rowsOnly (liveRows (*restored));
    // The loop indexes both lists by the same number, so their lengths have to match first.
    ASSERT_EQ (restoredRows.size(), sourceRows.size());
    for (size_t i = 0; i < sourceRows.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (restoredRows[i].sourceID, sourceRows[i].sourceID);
        EXPECT_EQ (restoredRows[i].destinationID, sourceRows[i].destinationID);
        EXPECT_EQ (restoredRows[i].secondarySourceID, sourceRows[i].secondarySourceID);
        EXPECT_EQ (restoredRows[i].amplitude, sourceRows[i].amplitude);
        // Restored rows are numbered afresh from 1 in their order, whatever IDs the source used.
        EXPECT_EQ (restoredRows[i].parentId, (int) i + 1);
    }
    EXPECT_EQ (restored->connections.size(), source->connections.size());

    const auto names = restored->getPresetData();
    EXPECT_EQ (names.currentPresetName, "Warm Keys");
    EXPECT_EQ (names.currentVarPresetName, "Loose");
    // Restoring moves nearly every parameter, yet the loaded sound must not count as edited.
    EXPECT_FALSE (names.presetChanged);

    // And the restored instance saves the same sound again.
    const auto again = masterOf (stateOf (*restored));
    // The second argument keeps the order of attributes significant, so this is a strict
    // comparison.
    EXPECT_TRUE (again->getChildByName ("Parameters")->isEquivalentTo (masterOf (block)->getChildByName ("Parameters"), false));
}

// One target takes every bad block in turn and must look the same after each, in its values and in
// its rows. Reusing it also shows damage that builds up from one block to the next.
TEST_F (PluginStateFixture, BadBlocksChangeNothingAndNeverCrash)
{
    addRows (*source);
    const auto good = stateOf (*source);
    auto target = makePrepared();
    // The target gets a value and a row of its own, so a restore that resets things or brings in
    // the source's rows would both show.
    setParameter (target->parameters, "FILTERFREQ", 1234.0f);
    target->addConnection ("LFO2", "OSC3PAN", "NONE", -1, false, 0.3f);
    const auto valuesBefore = allParameterValues (*target);
    const auto rowsBefore = liveRows (*target);

    // A fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 random (7);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random();

    // Cuts the end off but leaves the length field, which now promises about twice the text that
    // is there.
    auto truncated = good;
    truncated.setSize (good.getSize() / 2);
    // The length is set to the size of the whole block, 9 bytes more than the text that follows
    // the header.
    auto lengthTooLong = good;
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (lengthTooLong.getData()) + 4) = (juce::uint32) good.getSize();
    // Here the length is far beyond any real block, so it has to be turned down before it is used
    // to read.
    auto lengthOverCap = good;
    *reinterpret_cast<juce::uint32*> (static_cast<char*> (lengthOverCap.getData()) + 4) = 0x7fffffff;
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    struct Case { const char* name; juce::MemoryBlock block; };
    // The cases fail at different depths: some in the frame, some in the text, some in the parser,
    // and one as sound XML with the wrong root. The eight-byte block is a whole header with no
    // text behind it.
    const Case cases[] = {
        { "empty", {} }, { "eight bytes", juce::MemoryBlock (good.getData(), 8) }, { "truncated", truncated },
        { "random", noise }, { "length past the data", lengthTooLong }, { "length over the cap", lengthOverCap },
        { "wrong magic", wrongMagic }, { "wrong root", blockFromText ("<Preset><Parameters/></Preset>") },
        { "not xml", blockFromText ("this is not xml at all <<<") },
        { "entities", blockFromText ("<!DOCTYPE x [<!ENTITY a \"aaaa\">]><Master>&a;</Master>") },
        { "instruction before text", blockFromText ("<Master><Parameters><?x?>a</Parameters></Master>") },
        { "not UTF-8", blockFromBytes ("<Master><Parameters>ab\xd1") },
        { "nested past the parser's stack",
          blockFromText ("<Master>" + juce::String::repeatedString ("<a>", 40000) + juce::String::repeatedString ("</a>", 40000)
                         + "</Master>") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (allParameterValues (*target), valuesBefore);
        EXPECT_EQ (liveRows (*target), rowsBefore);
    }
    // A null pointer with a size that is not zero, so checking the size alone would not be enough.
    target->setStateInformation (nullptr, 100);
    EXPECT_EQ (allParameterValues (*target), valuesBefore);
    // Playing a note afterwards shows that the refused blocks left the engine able to render
    // finite sound.
    EXPECT_TRUE (allFinite (render (*target, 4, { { 0, synthtest::noteOn (60) } })));
}

// A state that stores a value or an amount that is not a finite number, in
// any block a restore applies, changes nothing, as a state that does not parse
// does: the sound, the rows and the names stay.
TEST_F (PluginStateFixture, AStateWithAValueThatIsNotAFiniteNumberChangesNothing)
{
    // A null id marks a case for the matrix: a new row is added to the block and gets the bad
    // attribute, where the others change an entry that exists.
    struct Case { const char* name; const char* block; const char* id; const char* attribute; const char* value; };
    // Text such as 2.5x begins with a good number, so reading only the leading part would accept
    // it. 1e39 is finite as a double but above the largest float, about 3.4e38, and would turn
    // infinite once stored as one.
    const Case cases[] = {
        { "letters", "Parameters", "OUTGAIN", "value", "abc" },
        { "not a number", "Parameters", "FILTERFREQ", "value", "nan" },
        { "infinite", "Parameters", "OUTGAIN", "value", "inf" },
        { "an exponent too long for the framework's reader", "Parameters", "DELAYFEEDBACK", "value", "7e12345678901" },
        { "a number with letters after it", "Parameters", "SATIN", "value", "2.5x" },
        { "a played value", "Parameters", "OSC1COARSE", "playedValue", "abc" },
        { "voice variance", "VoiceVarParams", "V2CUTOFF", "value", "nan" },
        { "a matrix amount", "ModMatrix", nullptr, "amplitude", "abc" },
        { "a matrix amount not a number", "ModMatrix", nullptr, "amplitude", "-inf" },
        { "finite as a double, not as a float", "Parameters", "FILTERFREQ", "value", "1e39" },
        { "a matrix amount beyond a float", "ModMatrix", nullptr, "amplitude", "-1e39" },
        { "voice variance beyond a float", "VoiceVarParams", "V2CUTOFF", "value", "1e39" },
    };

    addRows (*source);
    // Serves as the pattern for all cases. Each works on its own copy, so the bad values do not
    // pile up.
    const auto good = masterOf (stateOf (*source));
    auto target = makePrepared();
    setParameter (target->parameters, "FILTERFREQ", 1234.0f);
    target->addConnection ("LFO2", "OSC3PAN", "NONE", -1, false, 0.3f);
    const auto valuesBefore = allParameterValues (*target);
    const auto rowsBefore = liveRows (*target);
    const auto nameBefore = target->getPresetData().currentPresetName;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto master = std::make_unique<juce::XmlElement> (*good);
        auto* block = master->getChildByName (c.block);
        ASSERT_NE (block, nullptr);
        auto* entry = c.id != nullptr ? block->getChildByAttribute ("id", c.id) : block->createNewChildElement ("Connection");
        ASSERT_NE (entry, nullptr);
        if (c.id == nullptr)
        {
            // Source and destination are valid, which leaves the amount as the only thing wrong
            // with the row.
            entry->setAttribute ("sourceID", "LFO1");
            entry->setAttribute ("destinationID", "FILTERFREQ");
        }
        entry->setAttribute (c.attribute, c.value);
        // Gives the state a new name too, so that a restore which stops halfway would betray
        // itself by the name.
        master->getChildByName ("PersistentPresetData")->setAttribute ("currentPresetName", "Restored");

        const auto bytes = blockFrom (*master);
        target->setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (allParameterValues (*target), valuesBefore);
        EXPECT_EQ (liveRows (*target), rowsBefore);
        // The target must keep its old name, which shows that the refusal covers the whole state
        // and not only the bad entry.
        EXPECT_EQ (target->getPresetData().currentPresetName, nameBefore);
    }
    EXPECT_TRUE (allFinite (render (*target, 4, { { 0, synthtest::noteOn (60) } })));
}

// Finite values out of their ranges still restore as they always did: the
// effects' positions stay on the chain, an amount is kept as written.
TEST_F (PluginStateFixture, RestoredPositionsOutOfRangeStayOnTheChainAndFiniteAmountsAsWritten)
{
    // Edits a good state so that only these few entries are unusual; the restore has to accept it
    // as a whole.
    auto master = masterOf (stateOf (*source));
    auto* parameters = master->getChildByName ("Parameters");
    // The chain's positions run from 0 to 5, so 17 lies above them and -3 below.
    parameters->getChildByAttribute ("id", "SAT_POSITION")->setAttribute ("value", "17");
    parameters->getChildByAttribute ("id", "REVERB_POSITION")->setAttribute ("value", "-3");
    parameters->getChildByAttribute ("id", "SATIN")->setAttribute ("value", "2.5");
    auto* row = master->getChildByName ("ModMatrix")->createNewChildElement ("Connection");
    row->setAttribute ("sourceID", "LFO2");
    row->setAttribute ("destinationID", "FILTERFREQ");
    // Above 1, to show that a stored amount is not cut down to the usual range.
    row->setAttribute ("amplitude", "1.7");

    auto target = makePrepared();
    const auto block = blockFrom (*master);
    target->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (plainValue (target->parameters, "SATIN"), 2.5f);
    // Goes over all positions, not just the two edited ones, since moving one effect can affect
    // another.
    for (int position : target->effectChain.getPositions())
        EXPECT_TRUE (position >= 0 && position <= 5) << position;
    const auto rows = rowsOnly (liveRows (*target));
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].sourceID, "LFO2");
    // Exact, because the text 1.7 has to become the very same float as the literal.
    EXPECT_EQ (rows[0].amplitude, 1.7f);
    EXPECT_TRUE (allFinite (render (*target, 4, { { 0, synthtest::noteOn (60) } })));
}

// Sorting goes by the stored ID and keeps the stored order among equals. LFO2 has no ID, counts as
// 0 and comes first; LFO1 and LFO3 both have 3 and stay as written. The rows are then numbered 1,
// 2 and 3.
TEST_F (PluginStateFixture, RowsAreRestoredInStoredIdOrderEachAsANewRow)
{
    auto master = masterOf (stateOf (*source));
    auto* matrix = master->getChildByName ("ModMatrix");
    // Ids 3, a missing one (0) and 3 again: none may replace another.
    struct Row { const char* source; const char* parentId; };
    for (const auto& row : { Row { "LFO1", "3" }, Row { "LFO2", nullptr }, Row { "LFO3", "3" } })
    {
        auto* element = matrix->createNewChildElement ("CONNECTION");   // tags match in any case
        element->setAttribute ("sourceID", row.source);
        element->setAttribute ("destinationID", "REVERBDELAY");
        element->setAttribute ("amplitude", 0.5);
        if (row.parentId != nullptr)
            element->setAttribute ("parentId", row.parentId);
    }
    // Child copies in the state are never rows of their own.
    auto* child = matrix->createNewChildElement ("Connection");
    child->setAttribute ("sourceID", "ADSR1");
    child->setAttribute ("destinationID", "REVERBDELAY");
    // This mark is what keeps the element out of the rows; apart from it and the missing amount it
    // looks like the others.
    child->setAttribute ("isChild", 1);

    auto target = makePrepared();
    // A row already on the target, which the restore must remove: three rows are expected below,
    // not four.
    target->addConnection ("LFO1", "FILTERFREQ", "NONE", -1, false, 0.5f);
    const auto block = blockFrom (*master);
    target->setStateInformation (block.getData(), (int) block.getSize());

    const auto rows = rowsOnly (liveRows (*target));
    ASSERT_EQ (rows.size(), 3u);
    const juce::StringArray order { "LFO2", "LFO1", "LFO3" };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (rows[i].sourceID, order[(int) i]);
        EXPECT_EQ (rows[i].parentId, (int) i + 1);
    }
}

// Two rules in one test. The lower-case voice-variance block must be found wherever it stands,
// while the main parameters count only as the first child.
TEST_F (PluginStateFixture, ChildrenAreFoundInAnyCaseButMainParametersOnlyFirst)
{
    setParameter (source->parameters, "FILTERFREQ", 500.0f);
    setParameter (source->voiceVarParameters, "V4RESO", 1.5f);
    auto master = masterOf (stateOf (*source));
    master->getChildByName ("VoiceVarParams")->setTagName ("voicevarparams");

    // Main parameters moved behind the others are not restored.
    auto moved = std::make_unique<juce::XmlElement> (*master);
    auto* parameters = moved->getChildByName ("Parameters");
    // Detached without being deleted, because the next line hands the same element back to the
    // tree at the end.
    moved->removeChildElement (parameters, false);
    moved->addChildElement (parameters);

    for (const bool parametersFirst : { true, false })
    {
        // A new target each time, so the second pass cannot inherit the 500 restored in the first.
        auto target = makePrepared();
        const auto block = blockFrom (parametersFirst ? *master : *moved);
        target->setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (plainValue (target->voiceVarParameters, "V4RESO"), 1.5f);
        // With the block moved to the end the cutoff stays at 20000, the value a new processor
        // has.
        EXPECT_FLOAT_EQ (plainValue (target->parameters, "FILTERFREQ"), parametersFirst ? 500.0f : 20000.0f);

        // The state keeps its own tag for the next save.
        EXPECT_NE (masterOf (stateOf (*target))->getChildByName ("VoiceVarParams"), nullptr);
    }
}

// Saves, empties the matrix in the saved tree and restores it into the same processor, where an
// offset is still applied to the destination.
TEST_F (PluginStateFixture, ClearingTheMatrixOnRestoreLeavesNoDestinationOffset)
{
    source->addConnection ("SLOP", "REVERBDRYWET", "NONE", -1, false, 0.3f);
    // The offset reaches the destination only while rendering, so a few blocks are needed before
    // it can be seen.
    render (*source, 2);
    // Without an offset in place here, the equality at the end would prove nothing.
    ASSERT_NE (source->reverbDryWet->finalValue.load(), source->reverbDryWet->baseValue.load());

    auto master = masterOf (stateOf (*source));
    master->getChildByName ("ModMatrix")->deleteAllChildElements();
    const auto block = blockFrom (*master);
    source->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_TRUE (source->connections.isEmpty());
    // Renders again before looking, so the final value is the one the engine works with once the
    // row is gone.
    render (*source, 2);
    EXPECT_EQ (source->reverbDryWet->finalValue.load(), source->reverbDryWet->baseValue.load());
}
