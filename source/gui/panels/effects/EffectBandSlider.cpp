/*
 * Sets up the slider and caption inside the parent and ties the two thumbs to the cutoff
 * parameters through one attachment.
 */
#include "gui/panels/effects/EffectBandSlider.h"

EffectBandSlider::EffectBandSlider (juce::AudioProcessorValueTreeState& parameters, const juce::String& highPassId,
                                    const juce::String& lowPassId, juce::Component& parent)
{
    slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 50, 25);
    slider.setPopupDisplayEnabled (true, false, &parent, 50);
    slider.setLookAndFeel (&look);
    attachment = std::make_unique<TwoValueSliderAttachment> (parameters, highPassId, lowPassId, slider);
    parent.addAndMakeVisible (slider);

    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setFont (juce::Font (15.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centred);
    parent.addAndMakeVisible (caption);
}

EffectBandSlider::~EffectBandSlider()
{
    // The attachment works on the slider, so it goes first; clearing the look then leaves the
    // slider no pointer to it.
    attachment.reset();
    slider.setLookAndFeel (nullptr);
}
