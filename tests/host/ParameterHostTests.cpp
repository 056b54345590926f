#include "HostTestSupport.h"
#include "../processor/ParameterLayoutRows.h"
#include <gtest/gtest.h>
#include <cmath>

namespace
{
using hosttest::ourParameterCount;

// The framework's VST3 wrapper emulates MIDI controllers with one hidden
// parameter per channel and controller number (including aftertouch and pitch bend).
constexpr int midiChannels = 16;
constexpr int controllersPerChannel = 130;

// A value somewhere in 0..1 that differs from parameter to parameter.
float spreadValue (int index)
{
    const double golden = 0.6180339887498949;
    return (float) std::fmod (0.05 + golden * (index + 1), 1.0);
}
}

TEST (ParameterHost, HostSeesOurParametersInOrderThenOnlyTheWrappersOwn)
{
    auto plugin = HostedPlugin::create();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), ourParameterCount + 1 + midiChannels * controllersPerChannel);

    for (int i = 0; i < ourParameterCount; ++i)
        EXPECT_EQ (parameters[i]->getName (1024), layout::layoutRows[i].name) << "at index " << i;

    EXPECT_EQ (parameters[ourParameterCount]->getName (1024), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter(), parameters[ourParameterCount]);

    int index = ourParameterCount + 1;
    for (int channel = 0; channel < midiChannels; ++channel)
        for (int controller = 0; controller < controllersPerChannel; ++controller, ++index)
            EXPECT_EQ (parameters[index]->getName (1024), "MIDI CC " + juce::String (channel) + "|" + juce::String (controller));
}

TEST (ParameterHost, SavedStateRestoresEveryParameterIntoASecondInstance)
{
    auto first = HostedPlugin::create();
    auto second = HostedPlugin::create();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto& firstParameters = first->getParameters();
    const auto& secondParameters = second->getParameters();
    for (int i = 0; i < ourParameterCount; ++i)
        firstParameters[i]->setValue (spreadValue (i));

    juce::MemoryBlock state;
    first->getStateInformation (state);

    // Reading its own state back makes the first instance's host-side values
    // the ones the plug-in settled on (stepped parameters snap).
    first->setStateInformation (state.getData(), (int) state.getSize());
    second->setStateInformation (state.getData(), (int) state.getSize());

    for (int i = 0; i < ourParameterCount; ++i)
    {
        SCOPED_TRACE (testing::Message() << "index " << i << " " << layout::layoutRows[i].id);
        EXPECT_FLOAT_EQ (secondParameters[i]->getValue(), firstParameters[i]->getValue());
        EXPECT_EQ (secondParameters[i]->getCurrentValueAsText(), firstParameters[i]->getCurrentValueAsText());
    }

    // The spread really moved the continuous parameters away from their defaults.
    auto* outputGain = firstParameters[4];
    EXPECT_EQ (outputGain->getName (1024), "Output Gain");
    EXPECT_NEAR (outputGain->getValue(), spreadValue (4), 0.001f);
    EXPECT_NE (outputGain->getValue(), outputGain->getDefaultValue());
}
