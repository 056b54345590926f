#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/matrix/ModConnectionComponent.h"
#include "gui/presets/SaveButtonLAF.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/QuorPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ModMatrixInterface;
class SliderCommunicationInterface;

// The "MOD MATRIX" page: a header of column titles over a vertically
// scrolling stack of rows, one per connection of the matrix (per-voice copies
// shown once), sorted by connection id, and a "+" under the last row that adds
// an empty connection. It keeps no copy of the matrix: whenever the matrix
// changes (on whatever thread) it throws its rows away and builds them again
// from the live connections, later, on the message thread. It installs
// refreshUI as the matrix interface's onMatrixChanged for its lifetime.
class ModMatrixPanel : public QuorPanel,
                       private EditorAsyncUpdater
{
public:
    ModMatrixPanel (juce::AudioProcessorValueTreeState& parameters, DragAndDropManager dragAndDropManager,
                    SliderCommunicationInterface& communication, ModMatrixInterface& matrixInterface);
    ~ModMatrixPanel() override;

    // Any thread: asks for a rebuild of the rows. Calls before the rebuild
    // runs merge into one; none runs once the panel is gone.
    void refreshUI();

    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::Viewport viewport;
    juce::Component rowContainer;
    ModMatrixInterface& matrixInterface;
    juce::TextButton addButton { "+" };
    SliderCommunicationInterface& sliderCommunicationInterface;
    DragAndDropManager dragAndDropManager;
    juce::AudioProcessorValueTreeState& apvts;
    SaveButtonLAF buttonLookAndFeel;
    juce::OwnedArray<ModConnectionComponent> rows;
    juce::Label sourceHeader { "SOURCE", "SOURCE" }, destinationHeader { "DESTINATION", "DESTINATION" },
        amountHeader { "AMP", "AMP" }, secondSourceHeader { "2ND SOURCE", "2ND SOURCE" }, clearHeader { "CLEAR", "CLEAR" };

    // How many rebuilds have run.
    int rebuildCount = 0;

private:
    void handleAsyncUpdate() override;
    void rebuildRows();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixPanel)
};
