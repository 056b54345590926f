#pragma once

// What the modulator panel tests share: a processor with its parameters and
// the services the panels hand to their knobs, a frame standing in for the
// editor (unit 5.5, as an editor 1000 pixels wide), ways to set parameters as
// a host does, and a watch that notices component work off the message
// thread.

#include "gui/GuiTestSupport.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <atomic>
#include <functional>
#include <thread>

namespace modtest
{
struct PanelBench
{
    explicit PanelBench (int editorWidth = 1000) : frame (editorWidth) {}

    // Sets a parameter from its value in its own units, notifying the host.
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float raw (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // Pumps the message loop and ticks the frame's clock, as time passing in
    // the editor would.
    void settle (int ticks = 6)
    {
        for (int i = 0; i < ticks; ++i)
        {
            runMessages (2);
            frame.editorClock.tick();
        }
        runMessages (2);
    }

    guitest::ScopedEditorLook look;
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
    guitest::TestEditorFrame frame;
};

// Records whether any watched component was moved, resized, shown or hidden
// on a thread other than the message thread.
class OffThreadWatch : private juce::ComponentListener
{
public:
    explicit OffThreadWatch (juce::Component& root) { watch (root); }

    ~OffThreadWatch() override
    {
        for (auto& c : watched)
            if (c != nullptr)
                c->removeComponentListener (this);
    }

    std::atomic<int> offThreadChanges { 0 };

private:
    void watch (juce::Component& c)
    {
        c.addComponentListener (this);
        watched.add (&c);
        for (auto* child : c.getChildren())
            watch (*child);
    }

    void note()
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThreadChanges;
    }

    void componentMovedOrResized (juce::Component&, bool, bool) override { note(); }
    void componentVisibilityChanged (juce::Component&) override { note(); }
    void componentChildrenChanged (juce::Component&) override { note(); }

    juce::Array<juce::Component::SafePointer<juce::Component>> watched;
};

// Sets each parameter to each of its values in turn from a thread of its
// own, as host automation does, while the message loop runs.
inline void automateFromThread (PanelBench& bench, const std::vector<std::pair<juce::String, std::vector<float>>>& moves)
{
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int round = 0; round < 20; ++round)
            for (const auto& [id, values] : moves)
            {
                auto* parameter = bench.processor.parameters.getParameter (id);
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[(size_t) round % values.size()]));
            }
        done = true;
    });

    while (! done)
    {
        runMessages (1);
        bench.frame.editorClock.tick();
    }

    host.join();
    bench.settle();
}
// The ways a parameter's value changes under an open editor.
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
} // namespace modtest
