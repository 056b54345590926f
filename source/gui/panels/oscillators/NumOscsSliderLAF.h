#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The oscillator-count slider's look: one horizontal bar across the middle,
// a faint white while the pointer is over the slider, otherwise invisible, so
// the number in the value box is what shows.
class NumOscsSliderLAF : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};
