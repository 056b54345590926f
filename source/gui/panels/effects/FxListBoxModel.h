#pragma once

#include "gui/panels/effects/DraggableListBoxModel.h"
#include "gui/panels/effects/FxListBoxItemData.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

// Makes the effect list's rows: row p is the effect the chain has at
// position p, with the switch of that effect's on/off parameter. A row that
// already shows that effect at that place is kept; any other is replaced.
// Message thread.
class FxListBoxModel : public DraggableListBoxModel
{
public:
    FxListBoxModel (DraggableListBox& listBox, FxListBoxItemData& data, juce::AudioProcessorValueTreeState& parameters);
    ~FxListBoxModel() override;

    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    std::function<void()> onRowDoubleClicked;
    int doubleClickedRow = 0;
    juce::AudioProcessorValueTreeState& parameters;

private:
    FxListBoxItemData& fxData;

    JUCE_DECLARE_NON_COPYABLE (FxListBoxModel)
};
