// What the host saves comes back as it was saved: the host validators'
// restoration round, random values for every parameter, save, other random
// values, restore, and every parameter reads what was saved, also once the
// plug-in's own message thread work has run.
#include "HostTestSupport.h"

#include <map>
#include <random>

using namespace hosttest;

namespace
{
// The saved values of our parameters, normalised as the host sees them.
std::vector<float> savedValues (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& hostState)
{
    auto master = masterOf (hostState);
    std::map<juce::String, float> plain;
    for (const char* tag : { "Parameters", "VoiceVarParams" })
        for (auto* entry : master->getChildByName (tag)->getChildIterator())
            plain[entry->getStringAttribute ("id")] = (float) entry->getDoubleAttribute ("value");

    std::vector<float> values;
    for (int i = 0; i < ourParameterCount; ++i)
        values.push_back (normalisedOf (plugin, layout::layoutRows[i].id, plain[layout::layoutRows[i].id]));
    return values;
}

void dispatchMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

TEST (StateFidelityHost, RandomValuesRestoredReadBackAsSavedTwentyTimesInARow)
{
    auto plugin = HostedPlugin::create (sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    const auto& parameters = plugin->getParameters();

    std::mt19937 random (20);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    const auto randomiseEveryParameter = [&]
    {
        for (int i = 0; i < ourParameterCount; ++i)
            parameters[i]->setValue (anyValue (random));
    };

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (testing::Message() << "round " << round);

        // The macro count and the oscillator switches get values that
        // disagree; the state is saved as the plug-in holds them.
        randomiseEveryParameter();
        dispatchMessagesFor (round % 2 == 0 ? 0 : 30);
        const auto saved = stateOf (*plugin);
        const auto expected = savedValues (*plugin, saved);

        randomiseEveryParameter();
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());

        // Read at once and again once the plug-in's message-thread work ran.
        for (const int wait : { 0, 60 })
        {
            dispatchMessagesFor (wait);
            juce::StringArray notRestored;
            for (int i = 0; i < ourParameterCount; ++i)
                if (std::abs (parameters[i]->getValue() - expected[(size_t) i]) > 0.1f)
                    notRestored.add (juce::String (layout::layoutRows[i].id) + " reads " + juce::String (parameters[i]->getValue())
                                     + ", saved " + juce::String (expected[(size_t) i]));
            EXPECT_TRUE (notRestored.isEmpty()) << "after " << wait << " ms: " << notRestored.joinIntoString (", ");
        }
    }
}
