#pragma once

// The ways a parameter's value changes under an open editor, for tests of
// whatever shows that value: the user's gesture, the host from a thread of
// its own, a preset load and a state restore.

#include "presets/PresetManager.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace guitest
{
enum class Change { gesture, host, preset, state };

inline const char* describe (Change change)
{
    switch (change)
    {
        case Change::gesture: return "a gesture";
        case Change::host:    return "the host";
        case Change::preset:  return "a preset load";
        case Change::state:   return "a state restore";
    }
    return "";
}

// Sets a parameter to value in its own units as change does: the user's move
// of its knob, the host from a thread of its own, or a preset or state saved
// at the value and applied after the value went back (with settle run in
// between, as time passing in the editor).
inline void changeParameter (Change change, QuorvaneAudioProcessor& processor, juce::Slider& knob,
                             const juce::String& id, float value, const std::function<void()>& settle)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    const auto normalised = parameter->convertTo0to1 (value);

    if (change == Change::gesture)
    {
        knob.setValue (value, juce::sendNotificationSync);
        return;
    }

    if (change == Change::host)
    {
        std::thread host ([parameter, normalised] { parameter->setValueNotifyingHost (normalised); });
        host.join();
        return;
    }

    const juce::String presetName ("changed parameter");
    auto& presets = processor.mainPresetManager;
    const auto before = parameter->getValue();
    parameter->setValueNotifyingHost (normalised);
    juce::MemoryBlock state;
    if (change == Change::preset)
        ASSERT_EQ (presets.savePreset (presetName, {}, {}, 0, {}), PresetStatus::ok);
    else
        processor.getStateInformation (state);
    parameter->setValueNotifyingHost (before);
    settle();

    if (change == Change::preset)
    {
        ASSERT_EQ (presets.loadPreset (presetName), PresetStatus::ok);
        presets.findPresetFile (presets.getPresetFolder(), presetName).deleteFile();
    }
    else
    {
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
}
} // namespace guitest
