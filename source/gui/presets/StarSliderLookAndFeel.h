#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset browser's rating: a row of five stars across the slider, as many
// of them bright as the slider's value counts (truncated), the others dim.
// Only the value counts; no track, thumb or background is drawn.
class StarSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StarSliderLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // An upright five-pointed star centred on (centreX, centreY): its inner
    // corners lie at 0.5 × size from the centre, its points about 1.309 × size.
    static juce::Path createStar (float centreX, float centreY, float size);
};
