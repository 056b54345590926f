#pragma once

#include "gui/toolkit/TavrinLabel.h"
#include "gui/toolkit/TwoThumbSliderLAF.h"
#include "gui/toolkit/TwoValueSliderAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

// The pass band of an effect's filter under its "FILTER" caption: a
// two-thumb slider whose lower thumb is the effect's high-pass cutoff and
// whose upper thumb its low-pass cutoff. The owning editor adds both to
// itself and places them in its layout.
class EffectBandSlider
{
public:
    EffectBandSlider (juce::AudioProcessorValueTreeState& parameters, const juce::String& highPassId,
                      const juce::String& lowPassId, juce::Component& parent);
    ~EffectBandSlider();

    // Declared before the slider, which must never outlive its look.
    TwoThumbSliderLAF look;
    juce::Slider slider;
    TavrinLabel caption { "FILTER" };

private:
    std::unique_ptr<TwoValueSliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (EffectBandSlider)
};
