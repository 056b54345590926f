#pragma once

#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DragAndDropManager;
class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The two voice filters, one shown at a time, below the left section's pages.
// Until its own panel replaces it, it shows as a framed placeholder.
class FilterPanel : public QuorComponent
{
public:
    FilterPanel (juce::AudioProcessorValueTreeState& parameters, GlobalSizer& sizer, DragAndDropManager& dragAndDropManager,
                 ModMatrixInterface& matrixInterface, SliderCommunicationInterface& communication,
                 QuorvaneAudioProcessor& processor);
    ~FilterPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterPanel)
};
