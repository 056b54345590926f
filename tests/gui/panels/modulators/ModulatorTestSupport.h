#pragma once

// What the modulator panel tests share: a processor with its parameters and
// the services the panels hand to their knobs, a frame standing in for the
// editor (unit 5.5, as an editor 1000 pixels wide), ways to set parameters as
// a host does, and a watch that notices component work off the message
// thread.

#include "gui/GuiTestSupport.h"
#include "gui/ParameterChangeSupport.h"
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
using guitest::Change;
using guitest::changeParameter;
using guitest::describe;
} // namespace modtest
