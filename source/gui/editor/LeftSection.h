#pragma once

#include "gui/editor/LeftTopSection.h"
#include "gui/panels/effects/FXPanel.h"
#include "gui/panels/modulators/FilterPanel.h"
#include "gui/toolkit/QuorSection.h"

#include <juce_audio_processors/juce_audio_processors.h>

class DragAndDropManager;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;
struct GlobalSizer;

// The editor's left column: the tabbed pages above (269 of every 430 pixels),
// the filter panel and the effects panel side by side below. The upper frame's
// right edge is lined up with the effects panel's frame. Message thread.
class LeftSection : public QuorSection
{
public:
    LeftSection (GlobalSizer& sizer, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
                 DragAndDropManager& dragAndDropManager, SliderCommunicationInterface& communication);
    ~LeftSection() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    GlobalSizer& globalSizer;
    LeftTopSection leftTopSection;
    FilterPanel filterPanel;
    FXPanel fxPanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftSection)
};
