/*
 * Loads the plug-in as a host would and checks what it reports of itself, then plays one held note
 * through it from preparation to release.
 */
#include "HostedPlugin.h"
#include <gtest/gtest.h>

TEST (PluginLoad, HostSeesAStereoInstrumentNamedQuorvane)
{
    auto description = HostedPlugin::describe();
    EXPECT_EQ (description.name, "Quorvane");
    EXPECT_TRUE (description.isInstrument);

    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Quorvane");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    // Asserted, not just expected: getBus gives null for a bus that does not exist, and the lines
    // below dereference it.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (PluginLoad, ProcessesBlocksWithoutError)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int block = 0; block < 8; ++block)
    {
        plugin->processBlock (buffer, midi);
        // Only the first block strikes the key, which then stays down for all 8 * 512 = 4096
        // samples, about 85 ms at 48 kHz.
        midi.clear();
        // A NaN or infinity ends the test at the first such sample, instead of one failure for
        // each that follows.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    plugin->releaseResources();
}
