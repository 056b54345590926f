#pragma once

#include "effects/EffectOrderRelay.h"
#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/effects/ChorusComponent.h"
#include "gui/panels/effects/DelayComponent.h"
#include "gui/panels/effects/DraggableListBox.h"
#include "gui/panels/effects/FlutterComponent.h"
#include "gui/panels/effects/FxFilterComponent.h"
#include "gui/panels/effects/FxListBoxItemData.h"
#include "gui/panels/effects/FxListBoxModel.h"
#include "gui/panels/effects/FxListComponent.h"
#include "gui/panels/effects/ReverbComponent.h"
#include "gui/panels/effects/SaturationComponent.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/TavrinTitleLabel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <memory>

class EffectChain;
class ModMatrixInterface;
class SliderCommunicationInterface;

// The effects page: on the left the six effects in the order the audio
// passes through them, each row with its "Active" switch; on the right, in a
// frame titled "FX", the editor of the selected effect, dimmed while that
// effect is off. The list's order, the six position parameters and the
// processor's effect chain are kept in step: a dropped row writes the
// positions, and the chain's order callback (any thread) schedules a reload
// of the list on the message thread. The left section builds it and lines
// its own frame up with frameRight.
class FXPanel : public juce::Component, private EditorAsyncUpdater
{
public:
    FXPanel (juce::AudioProcessorValueTreeState& parameters, EffectChain& effectChain, DragAndDropManager dragAndDropManager,
             ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication);
    ~FXPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Takes the order from the chain and refreshes the list when it changed.
    void reloadOrder();
    // Derives each effect's position from the list's names and, when asked,
    // writes the six position parameters.
    void updateOrder (bool writeToParameters);
    void rebuildNameList();

    // The editors by effect, in parameter order (saturation, filter, chorus,
    // flutter, delay, reverb).
    std::array<EffectComponent*, 6> editors();
    // The editor shown now (nullptr when none is).
    EffectComponent* shownEditor();

    // The right edge of the panel's frame in its own coordinates, stored by
    // every layout: one size unit in from the right.
    int frameRight = 0;

private:
    void setCallbacks();
    void showEditorAt (int position);
    void repaintRows();
    void handleAsyncUpdate() override;

    // The list's data and model outlive the list box, whose rows refer to them.
    FxListBoxItemData listData;
    FxListBoxModel listModel;

public:
    DraggableListBox effectListBox;

private:
    std::array<EffectComponent*, 6> editorAtPosition {};
    juce::AudioProcessorValueTreeState& apvts;
    juce::Rectangle<int> editorArea, listArea;

public:
    TavrinTitleLabel titleLabel { "FX" };

private:
    int numEffects = 6;

public:
    ReverbComponent reverbEditor;
    DelayComponent delayEditor;
    ChorusComponent chorusEditor;
    FlutterComponent flutterEditor;
    SaturationComponent saturationEditor;
    FxFilterComponent filterEditor;

    // Never shown: each one's switch hears its effect's on/off parameter and
    // dims that effect's editor.
    std::array<std::unique_ptr<FxListComponent>, 6> bypassRows;

    FxListBoxItemData& getListData() noexcept { return listData; }
    FxListBoxModel& getListModel() noexcept { return listModel; }

private:
    std::array<int, 6> positions {};
    EffectChain& effectChain;
    std::shared_ptr<EffectOrderRelay> orderRelay;
    // The relay's count when the list was last reloaded: a change another
    // thread counted since then reloads at the next tick.
    std::uint32_t reloadedAtChange = 0;
    EditorTick orderTick { *this, [this]
    {
        if (orderRelay != nullptr && orderRelay->changeCount() != reloadedAtChange)
            handleAsyncUpdate();
    } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FXPanel)
};
