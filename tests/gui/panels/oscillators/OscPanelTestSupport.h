#pragma once

// What the oscillator and voice panel tests share: a processor whose
// parameters the panels edit, a recording stand-in for the right-click popup,
// an editor frame with its own scale and clock, and the host's way of
// setting a parameter (from any thread).

#include "gui/GuiTestSupport.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/editor/LiveViewTestSupport.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace osctest
{
using processortest::plainValue;
using processortest::setParameter;

class PanelFixture : public testing::Test
{
protected:
    // Holds the panel in the frame and only then gives it its size, so it
    // and every child are laid out with the frame's unit.
    template <typename Panel>
    Panel& show (Panel& panel, int width, int height)
    {
        frame.setSize (width, height);
        frame.addAndMakeVisible (panel);
        panel.setBounds (0, 0, width, height);
        return panel;
    }

    float normalised (const juce::String& id) { return processor.parameters.getParameter (id)->getValue(); }

    // Sets the parameters on a thread of the host's while the panel is shown.
    void automateFromHostThread (std::initializer_list<std::pair<const char*, float>> changes)
    {
        std::thread host ([this, changes]
        {
            for (const auto& [id, value] : changes)
                setParameter (processor.parameters, id, value);
        });
        host.join();
    }

    guitest::ScopedEditorLook look;
    QuorvaneAudioProcessor processor;
    knobtest::RecordingCommunication communication;
    GlobalSizer sizer;
    DragAndDropManager dragAndDrop { processor };
    guitest::TestEditorFrame frame { 1000 };
};

inline float unitOf (juce::Component& component)
{
    return EditorContext::scaleOf (component).unit;
}
} // namespace osctest
