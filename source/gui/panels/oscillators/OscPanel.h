#pragma once

#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DragAndDropManager;
class ModMatrixInterface;
class SliderCommunicationInterface;
struct GlobalSizer;

// The "OSCILLATORS" page: the seven oscillators of every voice, one row each.
// Until its own panel replaces it, it shows as a framed placeholder.
class OscPanel : public QuorComponent
{
public:
    OscPanel (juce::AudioProcessorValueTreeState& parameters, ModMatrixInterface& matrixInterface, GlobalSizer& sizer,
              DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~OscPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscPanel)
};
