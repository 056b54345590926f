/*
 * Paints a two-thumb slider in three horizontal bands: the track with its filled part in the
 * middle, the lower thumb's triangle beneath it and the upper thumb's above it. Both triangles
 * share one fill, one outline and one drawing helper.
 */
#include "gui/toolkit/TwoThumbSliderLAF.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

void TwoThumbSliderLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                          juce::Slider& slider)
{
    // Whole-number division: a height of 20 gives 6, so the track runs from 6 to 12.
    const int third = height / 3;
    // Half a thumb's width, cut to a whole number: a unit of 2.6 gives 2.
    const auto u = (float) (int) EditorContext::scaleOf (slider).unit;
    const auto t = (float) third;

    g.setColour (juce::Colours::black);
    g.drawRect (x, third, width, third, 1);

    const auto fill = Palette::cyan.withAlpha ((juce::uint8) 0xcc);
    g.setColour (fill);
    g.fillRect ((int) minSliderPos, third, (int) (maxSliderPos - minSliderPos), third);

    const auto outline = Palette::cyan.withAlpha ((juce::uint8) (slider.isEnabled() ? 0xb2 : 0x59));
    // The tip touches the track's lower edge and the base lies half a band further down: 12 and 15
    // for a height of 20.
    drawThumb (g, fill, outline, { minSliderPos, 2.0f * t }, { minSliderPos - u, 2.5f * t }, { minSliderPos + u, 2.5f * t });

    const auto upperBase = (float) (y + height / 6);
    drawThumb (g, fill, outline, { maxSliderPos, t }, { maxSliderPos - u, upperBase }, { maxSliderPos + u, upperBase });
}

void TwoThumbSliderLAF::drawThumb (juce::Graphics& g, juce::Colour fill, juce::Colour outline,
                                   juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path triangle;
    triangle.addTriangle (a, b, c);

    g.setColour (fill);
    g.fillPath (triangle);
    g.setColour (outline);
    g.strokePath (triangle, juce::PathStrokeType (0.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
