#pragma once

#include "parameters/AudioParameterConnectableValue.h"
#include "parameters/MatrixConnection.h"
#include "parameters/MatrixTestSupport.h"
#include "presets/PresetFolder.h"
#include "presets/PresetManager.h"
#include "processor/QuorvaneAudioProcessor.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The processor's two real parameter states with both preset managers built on
// them as the processor builds them, in the default folders under the test's
// own Documents folder (emptied before and after each test), plus a live
// connection array whose rows run from stand-in sources to the parameters'
// own shared values. The main manager's beforeSaveHook copies the live array
// into the mirror, as the processor's does.
namespace presettest
{
using ParameterValues = std::map<juce::String, float>;

// Writes a file as it is given, creating its folders.
inline void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

using matrixtest::heldElsewhere;

class PresetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetFolder::defaultRoot().deleteRecursively();
        mainManager = std::make_unique<PresetManager> (processor.parameters, processor.voiceVarParameters,
                                                       PresetType::main, matrixMutex,
                                                       PresetFolder::mainFolder (PresetFolder::defaultRoot()), "qv");
        voiceManager = std::make_unique<PresetManager> (processor.voiceVarParameters, processor.voiceVarParameters,
                                                        PresetType::voiceVariation, matrixMutex,
                                                        PresetFolder::voiceVariationFolder (PresetFolder::defaultRoot()), "qvv");
        mainManager->setMatrixConnections (liveConnections);
        mainManager->beforeSaveHook = [this]
        {
            const std::scoped_lock lock (matrixMutex);
            mainManager->setMatrixConnections (liveConnections);
        };
    }

    void TearDown() override
    {
        mainManager.reset();
        voiceManager.reset();
        PresetFolder::defaultRoot().deleteRecursively();
    }

    std::shared_ptr<ConnectableValue> parameterValue (const juce::String& id)
    {
        auto* parameter = dynamic_cast<AudioParameterConnectableValue*> (processor.parameters.getParameter (id));
        return parameter != nullptr ? parameter->getConnectableValue() : nullptr;
    }

    // Three rows: two plain ones and one per-voice copy, with and without a
    // second source, amounts exact in binary.
    void addThreeRows()
    {
        liveConnections.add ({ lfo1, parameterValue ("FILTERFREQ"), false, false, 0.25f, false, 1, none });
        liveConnections.add ({ adsr3, parameterValue ("REVERBDRYWET"), false, false, -0.5f, false, 2, modWheel });
        liveConnections.add ({ modWheel, parameterValue ("OSC3GAIN"), true, true, 0.75f, false, 3, velocity });
    }

    static std::vector<ConnectionInfo> threeRowInfos()
    {
        return { { "LFO1", "FILTERFREQ", "NONE", 0.25f, false, 1 },
                 { "ADSR3", "REVERBDRYWET", "MODWHEEL", -0.5f, false, 2 },
                 { "MODWHEEL", "OSC3GAIN", "VELOCITY", 0.75f, true, 3 } };
    }

    // The state's own parameters, in the processor's order.
    std::vector<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessorValueTreeState& state)
    {
        std::vector<juce::RangedAudioParameter*> own;
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); state.getParameter (ranged->paramID) == ranged)
                own.push_back (ranged);
        return own;
    }

    // Every parameter of the state, normalised, keyed by ID.
    ParameterValues valuesOf (juce::AudioProcessorValueTreeState& state)
    {
        ParameterValues values;
        for (auto* parameter : parametersOf (state))
            values[parameter->paramID] = parameter->getValue();
        return values;
    }

    // Moves every parameter of the state to its own spot in 0..1.
    void setEveryParameter (juce::AudioProcessorValueTreeState& state, float phase)
    {
        int index = 0;
        for (auto* parameter : parametersOf (state))
            parameter->setValueNotifyingHost (std::fmod (phase + 0.37f * (float) index++, 1.0f));
    }

    // Moves every parameter of the state to the end of its range farther from
    // where it is, so each one surely changes. The oscillator macros go
    // first: they write the oscillators' own values, which then take their
    // own ends.
    void moveEveryParameterAway (juce::AudioProcessorValueTreeState& state)
    {
        std::vector<std::pair<juce::RangedAudioParameter*, float>> moves;
        for (auto* parameter : parametersOf (state))
            moves.emplace_back (parameter, parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        std::stable_partition (moves.begin(), moves.end(),
                               [] (const auto& move) { return move.first->paramID.startsWith ("MACROOSC"); });
        for (const auto& [parameter, end] : moves)
            parameter->setValueNotifyingHost (end);
    }

    static void expectSameValues (const ParameterValues& actual, const ParameterValues& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (const auto& [id, value] : expected)
            EXPECT_NEAR (actual.at (id), value, 1.0e-6f) << id;
    }

    static void expectAllDifferent (const ParameterValues& actual, const ParameterValues& other)
    {
        for (const auto& [id, value] : other)
            EXPECT_NE (actual.at (id), value) << id;
    }

    juce::File mainFolder() const { return mainManager->getPresetFolder(); }
    juce::File voiceFolder() const { return voiceManager->getPresetFolder(); }

    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
    {
        return juce::XmlDocument::parse (file);
    }

    QuorvaneAudioProcessor processor;
    std::recursive_mutex matrixMutex;
    MatrixConnectionArray liveConnections;

    std::shared_ptr<ConnectableValue> none = std::make_shared<ConnectableValue> ("NONE");
    std::shared_ptr<ConnectableValue> lfo1 = std::make_shared<ConnectableValue> ("LFO1");
    std::shared_ptr<ConnectableValue> adsr3 = std::make_shared<ConnectableValue> ("ADSR3");
    std::shared_ptr<ConnectableValue> modWheel = std::make_shared<ConnectableValue> ("MODWHEEL");
    std::shared_ptr<ConnectableValue> velocity = std::make_shared<ConnectableValue> ("VELOCITY");

    std::unique_ptr<PresetManager> mainManager;
    std::unique_ptr<PresetManager> voiceManager;
};
} // namespace presettest
