#pragma once

#include "gui/toolkit/DragAndDropManager.h"
#include "gui/panels/modulators/ADSRVisuals.h"
#include "gui/toolkit/QuorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;

// One envelope's page of the modulator area: its picture (a click asks the
// owner for the curve-shape menu) and its four time and level knobs. Until
// its own panel replaces it, it shows as a framed placeholder that keeps the
// curve the editor gives it.
class ADSRPanel : public QuorComponent
{
public:
    ADSRPanel (juce::String title, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
               juce::String attackId, juce::String decayId, juce::String sustainId, juce::String releaseId,
               juce::String shapeId, DragAndDropManager dragAndDropManager, ModMatrixInterface& matrixInterface,
               SliderCommunicationInterface& communication);
    ~ADSRPanel() override;

    // The curve the menu chose (1 … 13), shown by the picture.
    void setShape (int shape);

    std::function<void()> onShapeMenuRequested;
    ADSRVisuals display;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRPanel)
};
