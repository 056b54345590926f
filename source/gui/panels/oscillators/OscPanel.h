#pragma once

#include "gui/panels/oscillators/OscComponent.h"
#include "gui/toolkit/QuorPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <memory>

class DragAndDropManager;
class ModMatrixInterface;
class SliderCommunicationInterface;
struct GlobalSizer;

// The "OSCILLATORS" page: the seven oscillators of every voice, one row each,
// under a strip of column captions placed from the first row's knobs.
// Message thread.
class OscPanel : public QuorPanel
{
public:
    OscPanel (juce::AudioProcessorValueTreeState& parameters, ModMatrixInterface& matrixInterface, GlobalSizer& sizer,
              DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~OscPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& parameters;
    std::array<std::unique_ptr<OscComponent>, 7> rows;
    // "OSC" and "WAVE" have no place over the rows and stay without bounds.
    std::array<juce::Label, 7> headers;

    juce::Label& header (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscPanel)
};
