/*
 * Draws the track and thumb from the slider's own size, value and range, ignoring the thumb
 * positions the framework passes in.
 */
#include "gui/editor/OutputGainSliderLAF.h"

#include "gui/editor/FillUnderPath.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

OutputGainSliderLAF::~OutputGainSliderLAF() = default;

void OutputGainSliderLAF::drawLinearSlider (juce::Graphics& g, int, int y, int, int height, float, float, float,
                                            juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto unit = EditorContext::scaleOf (slider).unit;
    const auto sliderWidth = (float) slider.getWidth();
    const auto sliderHeight = (float) slider.getHeight();

    // The skew is left out on purpose: the thumb moves evenly with the gain.
    const auto range = slider.getRange();
    // An empty range would divide by zero, so the thumb then rests at the left.
    const auto proportion = range.getLength() > 0.0 ? (float) ((slider.getValue() - range.getStart()) / range.getLength())
                                                    : 0.0f;

    g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));
    g.fillRect (juce::Rectangle<float> (0.0f, ((float) height - unit) / 2.0f, sliderWidth, unit));

    juce::Path thumb;
    // Travel is the width less the thumb, which keeps it inside: at width 200, unit 4 and
    // proportion 0.5 its left edge is at 98.
    thumb.addRectangle ((sliderWidth - unit) * proportion, (float) y, unit, sliderHeight);
    fillUnderPath (g, thumb, Palette::grey, { sliderWidth, sliderHeight }, unit);
}
