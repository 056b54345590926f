#pragma once

#include "gui/panels/effects/EffectBandSlider.h"
#include "gui/toolkit/EffectComponent.h"
#include "gui/toolkit/TavrinLabel.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TavrinSliderWithMatrix.h"

#include <memory>

// The reverb's editor: dry/wet and size knobs with the size multiplier as a
// bar under the size, the modulation's depth and rate, the damped feedback
// and pre-delay bars, and below them the filter band. Every control is
// bound to its parameter; the editor keeps no value. Message thread.
class ReverbComponent : public EffectComponent
{
public:
    ReverbComponent (juce::AudioProcessorValueTreeState& parameters, juce::String dryWetId, juce::String lowPassId,
                     juce::String highPassId, juce::String sizeId, juce::String sizeMultiplierId,
                     juce::String feedbackId, juce::String preDelayId, juce::String modDepthId,
                     juce::String modFrequencyId, DragAndDropManager& manager, ModMatrixInterface& matrix,
                     SliderCommunicationInterface& communication);
    ~ReverbComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    TavrinSliderWithMatrix dryWetKnob, sizeKnob, feedbackKnob, preDelayKnob, modDepthKnob, modRateKnob,
        sizeMultiplierKnob;
    // The size multiplier's caption gets no cell: the bar sits right under the size knob.
    TavrinLabel dryWetCaption { "DRY/WET" }, sizeCaption { "SIZE" }, feedbackCaption { "DAMPED FEEDBACK" },
        preDelayCaption { "PREDELAY" }, modDepthCaption { "MOD DEPTH" }, modRateCaption { "MOD RATE" },
        sizeMultiplierCaption { "SIZE MULT" };
    EffectBandSlider filterBand;

    // Where the last layout put the two grids.
    juce::Rectangle<int> knobGridArea, filterGridArea;

private:
    std::unique_ptr<TavrinSliderAttachment> dryWetAttachment, sizeAttachment, feedbackAttachment, preDelayAttachment,
        modDepthAttachment, modRateAttachment, sizeMultiplierAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbComponent)
};
