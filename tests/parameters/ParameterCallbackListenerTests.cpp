/*
 * Checks a listener that passes parameter changes from a JUCE parameter state to one replaceable
 * function. Each test builds a whole processor, registers the listener by parameter ID, writes
 * values as a host would and looks at what the function received. The state keeps plain pointers
 * to its listeners, and the listener is destroyed before the processor, so each test unregisters
 * it under every ID it used.
 */
#include "parameters/ParameterCallbackListener.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST (ParameterCallbackListener, HandsEveryChangeOfItsParametersToItsFunctionInTheParametersOwnUnits)
{
    QuorvaneAudioProcessor processor;
    auto& state = processor.parameters;

    std::vector<std::pair<juce::String, float>> heard;
    ParameterCallbackListener listener;
    state.addParameterListener ("FILTERFREQ", &listener);
    state.addParameterListener ("OSC2WAVETYPE", &listener);

    // Nothing is set yet: a change is swallowed.
    state.getParameter ("FILTERFREQ")->setValueNotifyingHost (0.5f);

    listener.callback = [&heard] (const juce::String& id, float value) { heard.emplace_back (id, value); };
    auto* frequency = state.getParameter ("FILTERFREQ");
    // Writes take a value from 0 to 1 while the function gets the parameter's own units. The trip
    // there and back can round, hence the tolerance in the check below.
    frequency->setValueNotifyingHost (frequency->convertTo0to1 (1000.0f));
    // The choices run from 0 to 8, so 5/8 has to arrive as exactly 5.
    state.getParameter ("OSC2WAVETYPE")->setValueNotifyingHost (5.0f / 8.0f);
    state.getParameter ("OSC3WAVETYPE")->setValueNotifyingHost (5.0f / 8.0f);   // not registered

    // Two entries only: the change made before a function was set is not delivered later, and the
    // unregistered parameter is not heard.
    ASSERT_EQ (heard.size(), 2u);
    EXPECT_EQ (heard[0].first, "FILTERFREQ");
    EXPECT_NEAR (heard[0].second, 1000.0f, 0.1f);
    EXPECT_EQ (heard[1].first, "OSC2WAVETYPE");
    EXPECT_EQ (heard[1].second, 5.0f);

    state.removeParameterListener ("FILTERFREQ", &listener);
    state.removeParameterListener ("OSC2WAVETYPE", &listener);
    frequency->setValueNotifyingHost (0.1f);
    EXPECT_EQ (heard.size(), 2u);
}

TEST (ParameterCallbackListener, OneListenerUnderTwoIdsHearsEachChangeOnceWithItsIdUntilRemovedUnderOne)
{
    QuorvaneAudioProcessor processor;
    auto& state = processor.parameters;
    auto* cutoff = state.getParameter ("FILTERFREQ");
    auto* resonance = state.getParameter ("FILTERRES");

    std::vector<juce::String> heard;
    ParameterCallbackListener listener ([&heard] (const juce::String& id, float) { heard.push_back (id); });
    state.addParameterListener ("FILTERFREQ", &listener);
    state.addParameterListener ("FILTERRES", &listener);
    state.addParameterListener ("FILTERRES", &listener);   // a second registration under one ID counts once

    cutoff->setValueNotifyingHost (0.25f);
    resonance->setValueNotifyingHost (0.75f);
    cutoff->setValueNotifyingHost (0.25f);                // unchanged: no call
    EXPECT_EQ (heard, (std::vector<juce::String> { "FILTERFREQ", "FILTERRES" }));

    // Removal counts for this ID alone; the listener goes on hearing the resonance until it is
    // removed there too.
    state.removeParameterListener ("FILTERFREQ", &listener);
    cutoff->setValueNotifyingHost (0.5f);
    resonance->setValueNotifyingHost (0.25f);
    EXPECT_EQ (heard, (std::vector<juce::String> { "FILTERFREQ", "FILTERRES", "FILTERRES" }));

    state.removeParameterListener ("FILTERRES", &listener);
}

TEST (ParameterCallbackListener, CallsItsFunctionOnTheThreadThatChangedTheParameter)
{
    QuorvaneAudioProcessor processor;
    auto& state = processor.parameters;

    std::thread::id caller;
    ParameterCallbackListener listener ([&caller] (const juce::String&, float) { caller = std::this_thread::get_id(); });
    state.addParameterListener ("FILTERFREQ", &listener);

    std::thread writer ([&state] { state.getParameter ("FILTERFREQ")->setValueNotifyingHost (0.3f); });
    // Taken before the join, because a joined thread no longer reports its ID. The join then makes
    // sure the write to the caller variable is finished before it is read.
    const auto writerId = writer.get_id();
    writer.join();

    EXPECT_EQ (caller, writerId);
    state.removeParameterListener ("FILTERFREQ", &listener);
}
