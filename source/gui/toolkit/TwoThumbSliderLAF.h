#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the effects' band sliders: an outlined track with the band
// between the two thumbs filled, the lower thumb a triangle below the track
// pointing up at it, the upper one a triangle above pointing down. Thumb
// outlines dim while the slider (or a parent) is disabled.
class TwoThumbSliderLAF : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // Fills the triangle a, b, c and outlines it.
    static void drawThumb (juce::Graphics&, juce::Colour fill, juce::Colour outline,
                           juce::Point<float> a, juce::Point<float> b, juce::Point<float> c);
};
