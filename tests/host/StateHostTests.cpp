// The plug-in's state as a DAW keeps it with a project: a full sound
// (parameters, matrix rows, voice variance) saved by the host comes back in a
// new instance with every value and row, renders the same audio and survives
// being restored twice; blobs the host could hand over damaged change nothing.
#include "HostTestSupport.h"

#include <random>

using namespace hosttest;

namespace
{

struct Row { const char* source; const char* destination; const char* secondary; double amount; };
const Row rows[] = {
    { "LFO1", "FILTERFREQ", "NONE", 0.4 },
    { "VELOCITY", "OSC1FINE", "NONE", 0.3 },
    { "SLOP", "REVERBDRYWET", "NONE", -0.2 },
};

using RowText = std::tuple<juce::String, juce::String, juce::String, double>;

std::vector<RowText> rowsOf (const juce::XmlElement& master)
{
    std::vector<RowText> found;
    for (auto* connection : master.getChildByName ("ModMatrix")->getChildIterator())
        if (! connection->getBoolAttribute ("isChild"))
            found.emplace_back (connection->getStringAttribute ("sourceID"), connection->getStringAttribute ("destinationID"),
                                connection->getStringAttribute ("secondarySourceID"), connection->getDoubleAttribute ("amplitude"));
    return found;
}

// A full sound without random sources, set on the plug-in through the host,
// saved by the host, with matrix rows only the editor can make added to the
// plug-in's part of the saved state.
juce::MemoryBlock fullSound (juce::AudioPluginInstance& plugin)
{
    const Setting sound[] = {
        { "RANDOMOSCPHASE", 0.0f }, { "OUTGAIN", 0.7f }, { "NUMVOICES", 5.0f }, { "OSC1WAVETYPE", 2.0f },
        { "OSC2WAVETYPE", 5.0f }, { "OSC2COARSE", 7.0f }, { "OSC3ON", 0.0f }, { "OSC4ON", 0.0f }, { "OSC5ON", 0.0f },
        { "OSC6ON", 0.0f }, { "OSC7ON", 0.0f }, { "FILTERFREQ", 2500.0f }, { "FILTERRES", 3.0f }, { "ATTACK", 0.005f },
        { "SUSTAIN", 0.7f }, { "LFO1FREQ", 2.0f }, { "REVERBBYPASS", 1.0f }, { "V1CUTOFF", 400.0f },
        { "V2MASTERDETUNE", 12.0f }, { "V3RESO", 0.5f },
    };
    for (const auto& s : sound)
        setPlain (plugin, s.id, s.plain);
    // The host hands the changes to the plug-in with the next block, which
    // rebuilds the voices for the new count; one more block plays, as the
    // second instance plays two before its restore.
    play (plugin, 2, {});

    const auto saved = stateOf (plugin);
    auto master = masterOf (saved);
    if (master == nullptr || master->getTagName() != "Master")
        return {};
    for (const auto& row : rows)
        addSavedMatrixRow (*master, row.source, row.destination, row.amount, (int) (&row - rows) + 1, row.secondary);
    // One more voice than saved: both instances then rebuild their voices at
    // the same block, so their free-running LFOs stand at the same phase.
    for (auto* parameter : master->getChildByName ("Parameters")->getChildIterator())
        if (parameter->getStringAttribute ("id") == "NUMVOICES")
            parameter->setAttribute ("value", 6.0);
    return withMaster (saved, *master);
}
} // namespace

TEST (StateHost, FullSoundSavedByTheHostComesBackInANewInstance)
{
    // The original renders as a bounce, the restored instance live, as a DAW
    // plays a project it reopened: the engine plays the same samples either
    // way, whatever the plug-in's own message thread does beside the blocks.
    auto original = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (original, nullptr);
    original->setNonRealtime (true);
    original->prepareToPlay (sampleRate, blockSize);
    const auto crafted = fullSound (*original);
    ASSERT_GT (crafted.getSize(), 0u);

    auto restored = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (sampleRate, blockSize);
    // The reverb carries what it has run through (its line modulation moves
    // on with every block it processes, a voice rebuild included): it runs
    // from the same block in both.
    setPlain (*restored, "REVERBBYPASS", 1.0f);
    play (*restored, 2, {});
    original->setStateInformation (crafted.getData(), (int) crafted.getSize());

    // Restored once, and then again over itself: the same values and rows.
    for (const char* pass : { "restored once", "restored twice" })
    {
        SCOPED_TRACE (pass);
        restored->setStateInformation (crafted.getData(), (int) crafted.getSize());

        for (int i = 0; i < ourParameterCount; ++i)
            EXPECT_EQ (restored->getParameters()[i]->getValue(), original->getParameters()[i]->getValue()) << layout::layoutRows[i].id;
        EXPECT_NEAR (restored->getParameters()[indexOf ("OUTGAIN")]->getValue(), 0.7f, 0.001f);

        const auto restoredRows = rowsOf (*masterOf (stateOf (*restored)));
        ASSERT_EQ (restoredRows.size(), std::size (rows));
        for (size_t i = 0; i < restoredRows.size(); ++i)
        {
            EXPECT_EQ (std::get<0> (restoredRows[i]), rows[i].source);
            EXPECT_EQ (std::get<1> (restoredRows[i]), rows[i].destination);
            EXPECT_NEAR (std::get<3> (restoredRows[i]), rows[i].amount, 1.0e-6);
        }
    }

    // Both instances play the same notes the same way, well after the rebuild
    // the new voice count asked for.
    const Events notes {
        { 50 * blockSize, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110) },
        { 50 * blockSize + 300, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 70) },
        { 60 * blockSize, juce::MidiMessage::noteOff (1, 57) },
    };
    const auto expected = play (*original, 70, notes);
    const auto actual = play (*restored, 70, notes);
    EXPECT_GT (expected.getRMSLevel (0, 50 * blockSize, 10 * blockSize), 0.005f);
    for (int c = 0; c < 2; ++c)
        for (int i = 50 * blockSize; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST (StateHost, DamagedBlobsFromTheHostChangeNothing)
{
    // The instance holds a sound of its own; the damaged blobs are made from
    // another sound, so anything they let through would show.
    auto target = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (target, nullptr);
    target->prepareToPlay (sampleRate, blockSize);
    const auto sound = fullSound (*target);
    target->setStateInformation (sound.getData(), (int) sound.getSize());

    auto other = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (other, nullptr);
    other->prepareToPlay (sampleRate, blockSize);
    for (int i = 0; i < ourParameterCount; ++i)
        other->getParameters()[i]->setValue (0.5f);
    play (*other, 1, {});
    const auto good = stateOf (*other);
    juce::MemoryBlock plugInBlock;
    juce::AudioProcessor::copyXmlToBinary (*masterOf (good), plugInBlock);

    std::mt19937 random (11);
    const auto noise = [&random] (size_t size)
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) random();
        return block;
    };
    const auto truncated = [] (const juce::MemoryBlock& block, size_t size) { return juce::MemoryBlock (block.getData(), size); };

    // A plug-in block above the size the plug-in accepts: a well-formed
    // "Master" with one enormous attribute.
    auto huge = masterOf (good);
    huge->setAttribute ("padding", juce::String::repeatedString ("x", 17 * 1024 * 1024));
    juce::MemoryBlock oversized;
    juce::AudioProcessor::copyXmlToBinary (*huge, oversized);

    struct Case { const char* name; juce::MemoryBlock blob; };
    const Case cases[] = {
        { "empty", {} },
        { "host blob cut in half", truncated (good, good.getSize() / 2) },
        { "host blob cut before its end", truncated (good, good.getSize() - 40) },
        { "random bytes", noise (8192) },
        { "random megabytes", noise (20 * 1024 * 1024) },
        { "empty plug-in block", withComponent (good, {}) },
        { "plug-in block cut at its header", withComponent (good, truncated (plugInBlock, 8)) },
        { "plug-in block cut in half", withComponent (good, truncated (plugInBlock, plugInBlock.getSize() / 2)) },
        { "plug-in block cut before its end", withComponent (good, truncated (plugInBlock, plugInBlock.getSize() - 40)) },
        { "random plug-in block", withComponent (good, noise (8192)) },
        { "oversized plug-in block", withComponent (good, oversized) },
    };

    const auto masterBefore = masterOf (stateOf (*target));
    ASSERT_NE (masterBefore, nullptr);
    const auto valuesBefore = parameterValues (*target);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target->setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_EQ (parameterValues (*target), valuesBefore);
        const auto masterAfter = masterOf (stateOf (*target));
        ASSERT_NE (masterAfter, nullptr);
        EXPECT_TRUE (masterAfter->isEquivalentTo (masterBefore.get(), false));
    }

    // And the instance still plays.
    const auto out = play (*target, 60, { { 50 * blockSize, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    EXPECT_EQ (firstBadSample (out), "");
    EXPECT_GT (out.getRMSLevel (0, 50 * blockSize, 10 * blockSize), 0.005f);
}
