#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The output gain slider's look: a faint grey track through the middle and a
// thumb one unit wide whose place follows the gain linearly, drawn with the
// output view's striped fill so it matches the level bars under it.
class OutputGainSliderLAF : public juce::LookAndFeel_V4
{
public:
    ~OutputGainSliderLAF() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};
