#pragma once

#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ModMatrixInterface;
class SliderCommunicationInterface;

// The "MOD MATRIX" page: one row per connection of the matrix, rebuilt on
// the message thread whenever the matrix changes. It installs refreshUI as
// the matrix interface's onMatrixChanged for its lifetime. Until its own
// panel replaces it, it shows as a framed placeholder that counts its
// rebuilds.
class ModMatrixPanel : public QuorComponent
{
public:
    ModMatrixPanel (juce::AudioProcessorValueTreeState& parameters, DragAndDropManager dragAndDropManager,
                    SliderCommunicationInterface& communication, ModMatrixInterface& matrixInterface);
    ~ModMatrixPanel() override;

    // Any thread: posts a rebuild of the rows to the message thread (each call
    // its own), which finds nothing to do once the panel is gone.
    void refreshUI();

    ModMatrixInterface& matrixInterface;

    // How many rebuilds have run.
    int rebuildCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModMatrixPanel)
};
