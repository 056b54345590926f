#pragma once

#include "gui/panels/effects/MessageThreadCall.h"
#include "gui/panels/effects/SaturationDrawing.h"
#include "gui/panels/modulators/SliderValueChecker.h"
#include "gui/toolkit/EffectComponent.h"
#include "gui/toolkit/TavrinLabel.h"
#include "gui/toolkit/TavrinParamListener.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <array>
#include <atomic>
#include <memory>

// The saturation's editor: input, output and dry/wet above the band
// drawing, frequency, amount and Q below it. The drawing follows the
// parameters (their listeners may run on the host's thread: the values are
// handed to the message thread) and the knobs' live values, so modulation
// of frequency, Q and amount shows in it. A click on the drawing chooses
// the saturation type.
class SaturationComponent : public EffectComponent
{
public:
    SaturationComponent (juce::AudioProcessorValueTreeState& parameters, juce::String inputId, juce::String outputId,
                         juce::String frequencyId, juce::String amountId, juce::String qId, juce::String typeId,
                         DragAndDropManager& manager, ModMatrixInterface& matrix,
                         SliderCommunicationInterface& communication);
    ~SaturationComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    TavrinSliderWithMatrix inputKnob, outputKnob, frequencyKnob, amountKnob, resonanceKnob, dryWetKnob;
    TavrinLabel inputCaption { "INPUT" }, outputCaption { "OUTPUT" }, frequencyCaption { "FREQ" },
        amountCaption { "AMOUNT" }, resonanceCaption { "RES" }, dryWetCaption { "DRY/WET" };
    SaturationDrawing drawing;
    juce::Rectangle<int> drawingArea;

private:
    // The drawing's three values as the parameters last reported them, from
    // any thread, until the message thread takes them.
    struct Reported
    {
        std::atomic<float> value { 0.0f };
        std::atomic<bool> fresh { false };
    };
    enum Field { frequency, amount, resonance };
    float& drawingField (Field field);
    void takeReportedValues();

    const juce::String typeId;
    const std::array<juce::String, 3> listenedIds;
    std::array<Reported, 3> reported;
    MessageThreadCall applyReported { *this, [this] { takeReportedValues(); } };
    std::array<TavrinParamListener, 3> listeners;
    std::array<std::unique_ptr<TavrinSliderAttachment>, 6> attachments;
    std::array<std::unique_ptr<SliderValueChecker>, 3> checkers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationComponent)
};
