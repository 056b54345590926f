// The plug-in as a DAW uses it: it plays notes, and a full sound (parameters,
// matrix rows, voice variance) saved by the host comes back in a new instance
// with every value and row and renders the same audio.
#include "HostTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace hosttest;

namespace
{
// The plug-in's own state inside the host's: the "IComponent" stream holds the
// plug-in's block followed by the framework's private data.
std::unique_ptr<juce::XmlElement> masterOf (const juce::MemoryBlock& hostState)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return nullptr;
    juce::MemoryBlock component;
    component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// The host's state with the plug-in's "Master" replaced.
juce::MemoryBlock withMaster (const juce::MemoryBlock& hostState, const juce::XmlElement& master)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    juce::AudioProcessor::copyXmlToBinary (master, component);
    auto* element = host->getChildByName ("IComponent");
    element->deleteAllTextElements();
    element->addTextElement (component.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*host, result);
    return result;
}

struct Row { const char* source; const char* destination; const char* secondary; double amount; };
const Row rows[] = {
    { "LFO1", "FILTERFREQ", "NONE", 0.4 },
    { "VELOCITY", "OSC1FINE", "NONE", 0.3 },
    { "SLOP", "REVERBDRYWET", "NONE", -0.2 },
};

std::vector<std::tuple<juce::String, juce::String, juce::String, double>> rowsOf (const juce::XmlElement& master)
{
    std::vector<std::tuple<juce::String, juce::String, juce::String, double>> found;
    for (auto* connection : master.getChildByName ("ModMatrix")->getChildIterator())
        if (! connection->getBoolAttribute ("isChild"))
            found.emplace_back (connection->getStringAttribute ("sourceID"), connection->getStringAttribute ("destinationID"),
                                connection->getStringAttribute ("secondarySourceID"), connection->getDoubleAttribute ("amplitude"));
    return found;
}
} // namespace

TEST (SoundHost, PlaysANote)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto out = play (*plugin, 20, { { 100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
    EXPECT_EQ (out.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_GT (out.getRMSLevel (0, 2048, 4096), 0.005f);
    EXPECT_LE (out.getMagnitude (0, out.getNumSamples()), 1.0f);
    plugin->releaseResources();
}

TEST (SoundHost, FullSoundSavedByTheHostComesBackInANewInstance)
{
    auto original = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (original, nullptr);
    original->prepareToPlay (sampleRate, blockSize);

    struct Setting { const char* id; float plain; };
    const Setting sound[] = {
        { "RANDOMOSCPHASE", 0.0f }, { "OUTGAIN", 0.7f }, { "NUMVOICES", 5.0f }, { "OSC1WAVETYPE", 2.0f },
        { "OSC2WAVETYPE", 5.0f }, { "OSC2COARSE", 7.0f }, { "OSC3ON", 0.0f }, { "OSC4ON", 0.0f }, { "OSC5ON", 0.0f },
        { "OSC6ON", 0.0f }, { "OSC7ON", 0.0f }, { "FILTERFREQ", 2500.0f }, { "FILTERRES", 3.0f }, { "ATTACK", 0.005f },
        { "SUSTAIN", 0.7f }, { "LFO1FREQ", 2.0f }, { "REVERBBYPASS", 1.0f }, { "V1CUTOFF", 400.0f },
        { "V2MASTERDETUNE", 12.0f }, { "V3RESO", 0.5f },
    };
    for (const auto& s : sound)
        setPlain (*original, s.id, s.plain);
    // The host hands the changes to the plug-in with the next block, which
    // rebuilds the voices for the new count; one more block plays, as the
    // second instance plays one before its restore.
    play (*original, 2, {});

    // Matrix rows only the editor can make go into the state the host saved.
    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    auto master = masterOf (saved);
    ASSERT_NE (master, nullptr);
    ASSERT_EQ (master->getTagName(), "Master");
    for (const auto& row : rows)
    {
        auto* connection = master->getChildByName ("ModMatrix")->createNewChildElement ("Connection");
        connection->setAttribute ("sourceID", row.source);
        connection->setAttribute ("destinationID", row.destination);
        connection->setAttribute ("amplitude", row.amount);
        connection->setAttribute ("isChild", 0);
        connection->setAttribute ("parentId", (int) (&row - rows) + 1);
        connection->setAttribute ("secondarySourceID", row.secondary);
    }
    // One more voice than saved: both instances then rebuild their voices at
    // the same block, so their free-running LFOs stand at the same phase.
    for (auto* parameter : master->getChildByName ("Parameters")->getChildIterator())
        if (parameter->getStringAttribute ("id") == "NUMVOICES")
            parameter->setAttribute ("value", 6.0);
    const auto crafted = withMaster (saved, *master);

    auto restored = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (restored, nullptr);
    restored->prepareToPlay (sampleRate, blockSize);
    // The reverb carries what it has run through (its line modulation moves
    // on with every block it processes): it runs from the same block in both.
    setPlain (*restored, "REVERBBYPASS", 1.0f);
    play (*restored, 1, {});
    original->setStateInformation (crafted.getData(), (int) crafted.getSize());
    restored->setStateInformation (crafted.getData(), (int) crafted.getSize());

    const int ourParameters = (int) std::size (layout::layoutRows);
    for (int i = 0; i < ourParameters; ++i)
        EXPECT_EQ (restored->getParameters()[i]->getValue(), original->getParameters()[i]->getValue()) << layout::layoutRows[i].id;
    EXPECT_NEAR (restored->getParameters()[indexOf ("OUTGAIN")]->getValue(), 0.7f, 0.001f);

    juce::MemoryBlock again;
    restored->getStateInformation (again);
    const auto restoredRows = rowsOf (*masterOf (again));
    ASSERT_EQ (restoredRows.size(), std::size (rows));
    for (size_t i = 0; i < restoredRows.size(); ++i)
    {
        EXPECT_EQ (std::get<0> (restoredRows[i]), rows[i].source);
        EXPECT_EQ (std::get<1> (restoredRows[i]), rows[i].destination);
        EXPECT_NEAR (std::get<3> (restoredRows[i]), rows[i].amount, 1.0e-6);
    }

    // Both instances play the same notes the same way, once the rebuild the
    // new voice count asked for has been declicked.
    const std::vector<std::pair<int, juce::MidiMessage>> notes {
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
