/*
 * Registers one listener on two parameters of a real processor and records what its callback is
 * given: plain values, not the normalised ones written. Changes made before the callback is set
 * are dropped, an unregistered parameter stays silent, and nothing arrives after removal.
 */
#include "gui/toolkit/TavrinParamListener.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <vector>

TEST (TavrinParamListener, HandsEveryChangeOfItsParametersToItsFunctionInTheParametersOwnUnits)
{
    QuorvaneAudioProcessor processor;
    auto& state = processor.parameters;

    std::vector<std::pair<juce::String, float>> heard;
    TavrinParamListener listener;
    state.addParameterListener ("FILTERFREQ", &listener);
    state.addParameterListener ("OSC2WAVETYPE", &listener);

    // Nothing is set yet: a change is swallowed.
    state.getParameter ("FILTERFREQ")->setValueNotifyingHost (0.5f);

    listener.callback = [&heard] (const juce::String& id, float value) { heard.emplace_back (id, value); };
    auto* frequency = state.getParameter ("FILTERFREQ");
    frequency->setValueNotifyingHost (frequency->convertTo0to1 (1000.0f));
    // 5/8 of a range from 0 to 8 has to arrive as 5.
    state.getParameter ("OSC2WAVETYPE")->setValueNotifyingHost (5.0f / 8.0f);
    state.getParameter ("OSC3WAVETYPE")->setValueNotifyingHost (5.0f / 8.0f);   // not registered

    ASSERT_EQ (heard.size(), 2u);
    EXPECT_EQ (heard[0].first, "FILTERFREQ");
    EXPECT_NEAR (heard[0].second, 1000.0f, 0.1f);
    EXPECT_EQ (heard[1].first, "OSC2WAVETYPE");
    EXPECT_EQ (heard[1].second, 5.0f);

    // The state keeps plain pointers to its listeners, so the listener must be taken off before it
    // is destroyed.
    state.removeParameterListener ("FILTERFREQ", &listener);
    state.removeParameterListener ("OSC2WAVETYPE", &listener);
    frequency->setValueNotifyingHost (0.1f);
    EXPECT_EQ (heard.size(), 2u);
}
