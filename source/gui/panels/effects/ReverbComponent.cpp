#include "gui/panels/effects/ReverbComponent.h"

#include "gui/toolkit/EditorContext.h"

using Px = juce::Grid::Px;
using Fr = juce::Grid::Fr;

ReverbComponent::ReverbComponent (juce::AudioProcessorValueTreeState& state, juce::String dryWetId,
                                  juce::String lowPassId, juce::String highPassId, juce::String sizeId,
                                  juce::String sizeMultiplierId, juce::String feedbackId, juce::String preDelayId,
                                  juce::String modDepthId, juce::String modFrequencyId, DragAndDropManager& manager,
                                  ModMatrixInterface& matrix, SliderCommunicationInterface& communication)
    : EffectComponent (state),
      dryWetKnob (manager, dryWetId, matrix, communication, true),
      sizeKnob (manager, sizeId, matrix, communication, true),
      feedbackKnob (manager, feedbackId, matrix, communication, true),
      preDelayKnob (manager, preDelayId, matrix, communication, true),
      modDepthKnob (manager, modDepthId, matrix, communication, true),
      modRateKnob (manager, modFrequencyId, matrix, communication, true),
      sizeMultiplierKnob (manager, sizeMultiplierId, matrix, communication, true),
      filterBand (state, highPassId, lowPassId, *this)
{
    setupRotaryKnob (dryWetKnob, dryWetCaption, state, dryWetId, dryWetAttachment, *this);
    setupRotaryKnob (sizeKnob, sizeCaption, state, sizeId, sizeAttachment, *this);
    setupRotaryKnob (feedbackKnob, feedbackCaption, state, feedbackId, feedbackAttachment, *this);
    setupRotaryKnob (preDelayKnob, preDelayCaption, state, preDelayId, preDelayAttachment, *this);
    setupRotaryKnob (modDepthKnob, modDepthCaption, state, modDepthId, modDepthAttachment, *this);
    setupRotaryKnob (modRateKnob, modRateCaption, state, modFrequencyId, modRateAttachment, *this);
    setupRotaryKnob (sizeMultiplierKnob, sizeMultiplierCaption, state, sizeMultiplierId, sizeMultiplierAttachment,
                     *this);

    for (auto* bar : { &preDelayKnob, &feedbackKnob, &sizeMultiplierKnob })
        bar->knobStyle = TavrinSlider::bar;

    setTitle ("REVERB");
}

ReverbComponent::~ReverbComponent() = default;

void ReverbComponent::paint (juce::Graphics&) {}

void ReverbComponent::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto u = scale.unit;

    auto area = getLocalBounds();
    area.removeFromTop ((int) (2.5f * u));
    area.removeFromRight ((int) (2.0f * u));
    area.removeFromLeft ((int) (2.0f * u));

    // "DAMPED FEEDBACK" is too long for its column at the captions' height:
    // it takes two lines at that height, in a cell narrower than the column
    // (so that one line would have to shrink below what a caption may, and the
    // text breaks instead) and as tall as the two lines, which takes the gap
    // above it, most of the gap over the modulation captions and half a unit
    // of the top margin. Both captions of that row stand on their bars.
    const auto barRow = scale.unitTimes7 / 3.0f;
    const auto twoLines = 4.5f * u;
    const auto gap = 0.25f * u;
    knobGridArea = area.removeFromTop ((int) (2.0f * u + 7.0f * u + barRow + gap + 2.0f * u + 7.0f * u + twoLines + barRow));

    const auto bar = [u] (juce::Component& control)
    {
        return juce::GridItem (control).withWidth (10.0f * u).withJustifySelf (juce::GridItem::JustifySelf::center);
    };

    for (auto* caption : { &feedbackCaption, &preDelayCaption })
    {
        caption->setJustificationType (juce::Justification::centredBottom);
        caption->setBorderSize ({ 0, caption->getBorderSize().getLeft(), 0, caption->getBorderSize().getRight() });
    }

    juce::Grid knobs;
    knobs.templateColumns = { Fr (1), Fr (1) };
    knobs.templateRows = { Px (2.0f * u), Px (7.0f * u), Px (barRow), Px (gap), Px (2.0f * u),
                           Px (7.0f * u), Px (twoLines), Px (barRow) };
    knobs.columnGap = Px (u);
    knobs.items = { juce::GridItem (dryWetCaption), juce::GridItem (sizeCaption),
                    juce::GridItem (dryWetKnob), juce::GridItem (sizeKnob),
                    juce::GridItem(), bar (sizeMultiplierKnob),
                    juce::GridItem(), juce::GridItem(),
                    juce::GridItem (modDepthCaption), juce::GridItem (modRateCaption),
                    juce::GridItem (modDepthKnob), juce::GridItem (modRateKnob),
                    juce::GridItem (feedbackCaption).withWidth (12.0f * u).withJustifySelf (juce::GridItem::JustifySelf::center),
                    juce::GridItem (preDelayCaption),
                    bar (feedbackKnob), bar (preDelayKnob) };
    knobs.performLayout (knobGridArea);

    // The band follows the bars directly: in the effects page, whose frame
    // runs 1.5 units above the bottom, a gap here would push its lower thumbs
    // onto the frame.
    area.removeFromBottom ((int) (2.0f * u));
    filterGridArea = area.removeFromTop ((int) (2.0f * u + 7.0f * u));

    juce::Grid filter;
    filter.templateColumns = { Fr (1) };
    filter.templateRows = { Px (0.6f * scale.unitTimes2), Px (2.0f * scale.unitTimes2) };
    filter.items = { juce::GridItem (filterBand.caption).withAlignSelf (juce::GridItem::AlignSelf::end),
                     juce::GridItem (filterBand.slider)
                         .withWidth (16.0f * u)
                         .withJustifySelf (juce::GridItem::JustifySelf::center) };
    filter.performLayout (filterGridArea);
}
