#pragma once

#include "gui/panels/effects/DraggableListBoxItem.h"
#include "gui/panels/effects/FxListBoxItemData.h"
#include "gui/panels/effects/MessageThreadCall.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinParamListener.h"

#include <atomic>
#include <functional>

// One row of the effect list: the effect's name in a box, white while it is
// the selected effect, and at its left the "Active" switch of its on/off
// parameter. A press anywhere on it, the switch included, selects the
// effect. The switch follows its parameter from any thread; what the row
// makes of a change (its states, its look, onBypassChanged) happens on the
// message thread.
class FxListComponent : public DraggableListBoxItem
{
public:
    FxListComponent (DraggableListBox& listBox, FxListBoxItemData& data, int row,
                     juce::AudioProcessorValueTreeState& parameters, juce::String onOffParameterId,
                     juce::String effectName);
    ~FxListComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void toggleChanged();

    FxListBoxItemData& fxData;
    juce::AudioProcessorValueTreeState& parameterState;
    std::atomic<bool> toggleState { false };
    MessageThreadCall toggleReaction { *this, [this] { toggleChanged(); } };
    // Hears the switch's parameter from any thread; registered once the row
    // is complete, so it never meets a half-built row.
    TavrinParamListener onOffListener;

public:
    QuorToggleButton bypassToggle;
    // Message thread: the switch's new state, 1 on and 0 off.
    std::function<void (int)> onBypassChanged;
    bool isHovered = false;

    const juce::String onOffParameterId;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxListComponent)
};
