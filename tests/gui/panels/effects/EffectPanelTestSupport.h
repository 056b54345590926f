#pragma once

// The effects page and its editors built as the left section builds them, on
// a real processor, inside a stand-in editor of 1000 pixels (unit 5.5) unless
// a test sets another unit.

#include "gui/GuiTestSupport.h"
#include "gui/panels/effects/FXPanel.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>
#include <memory>

namespace fxtest
{
// Sets a parameter from its value in its own units, notifying as a host does.
inline void setRaw (juce::AudioProcessorValueTreeState& state, const juce::String& id, float raw)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

inline float raw (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return state.getRawParameterValue (id)->load();
}

// Puts the component in the frame first, so its layout at this size already
// measures in the frame's unit.
inline void holdAt (guitest::TestEditorFrame& frame, juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, 1, 1);
    frame.hold (component);
    frame.setSize (width, height);
    component.setBounds (0, 0, width, height);
}

inline void setUnit (guitest::TestEditorFrame& frame, float unit)
{
    frame.editorScale.unit = unit;
    frame.editorScale.unitTimes7 = 7.0f * unit;
    frame.editorScale.unitTimes2 = unit + unit;
}

// A child of parent (at any depth) with this component name, or nullptr.
template <typename Type = juce::Component>
Type* findNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            if (auto* found = dynamic_cast<Type*> (child))
                return found;
        if (auto* found = findNamed<Type> (*child, name))
            return found;
    }
    return nullptr;
}

class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        makePanel();
    }

    void TearDown() override
    {
        panel.reset();
        runMessages (5);
    }

    void makePanel()
    {
        panel = std::make_unique<FXPanel> (processor.parameters, processor.effectChain, manager,
                                           processor.modMatrixInterface, communication);
        holdAt (frame, *panel, 1000, 500);
    }

    juce::StringArray names() { return panel->getListData().effectNames; }

    FxListComponent* row (int index)
    {
        return dynamic_cast<FxListComponent*> (panel->effectListBox.getComponentForRowNumber (index));
    }

    // Drops the row from on the upper or lower half of the row to.
    void drop (int from, int to, bool upperHalf)
    {
        auto* source = row (from);
        auto* target = row (to);
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);
        const auto y = upperHalf ? target->getHeight() / 4 : target->getHeight() * 3 / 4;
        target->itemDropped ({ juce::var ("DraggableListBoxItem"), source, { target->getWidth() / 2, y } });
    }

    guitest::ScopedEditorLook look;
    guitest::TestEditorFrame frame { 1000 };
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
    std::unique_ptr<FXPanel> panel;
};
} // namespace fxtest
