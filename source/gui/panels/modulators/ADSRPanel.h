#pragma once

#include "gui/toolkit/EditorAsyncUpdater.h"
#include "gui/panels/modulators/ADSRVisuals.h"
#include "gui/panels/modulators/AdsrSelectButton.h"
#include "gui/toolkit/DragAndDropManager.h"
#include "gui/toolkit/QuorComponent.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <functional>
#include <memory>

class ModMatrixInterface;
class QuorvaneAudioProcessor;
class SliderCommunicationInterface;

// One envelope's page of the modulator area: its picture (a click asks the
// owner for the curve-shape menu) over faint ruled lines between corner
// brackets, and its four time and level knobs. The picture follows the five
// parameters whoever changes them; a change from another thread only posts
// an update, which reads the parameters on the message thread.
class ADSRPanel : public QuorComponent,
                  private EditorAsyncUpdater
{
public:
    ADSRPanel (juce::String title, juce::AudioProcessorValueTreeState& parameters, QuorvaneAudioProcessor& processor,
               juce::String attackId, juce::String decayId, juce::String sustainId, juce::String releaseId,
               juce::String shapeId, DragAndDropManager dragAndDropManager, ModMatrixInterface& matrixInterface,
               SliderCommunicationInterface& communication);
    ~ADSRPanel() override;

    // The curve the menu chose (1 … 13), shown at the picture's next repaint.
    void setShape (int shape);

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onShapeMenuRequested;
    ADSRVisuals display;

private:
    void handleAsyncUpdate() override;
    // Copies the five parameters into the picture; message thread.
    void readParameters();

    juce::AudioProcessorValueTreeState& parameters;
    juce::String shapeID, attackID, decayID, sustainID, releaseID;
    DragAndDropManager dragAndDropManager;
    TavrinSliderWithMatrix attackKnob, decayKnob, sustainKnob, releaseKnob;
    std::array<std::unique_ptr<TavrinSliderAttachment>, 4> attachments;
    juce::Label attackCaption { "Attack", "A" }, decayCaption { "Decay", "D" }, sustainCaption { "Sustain", "S" },
        releaseCaption { "Release", "R" };
    AdsrSelectButton shapeButton;
    juce::Rectangle<int> displayArea;
    TavrinParamListener listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSRPanel)
};
