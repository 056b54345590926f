/*
 * Draws the slider as a bar centred vertically: a quarter of the height, held between 1.5 and 8
 * pixels, so a height of 20 gives 5 and 40 gives 8; a disabled slider gets 1.5.
 */
#include "gui/panels/oscillators/NumOscsSliderLAF.h"

void NumOscsSliderLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                         juce::Slider::SliderStyle, juce::Slider& slider)
{
    g.setColour (slider.isMouseOver (false) ? juce::Colours::white.withAlpha ((juce::uint8) 0x17)
                                            : juce::Colours::transparentBlack);
    const auto thickness = slider.isEnabled() ? juce::jlimit (1.5f, 8.0f, 0.25f * (float) height) : 1.5f;
    g.fillRect (juce::Rectangle<float> ((float) x, (float) y + ((float) height - thickness) * 0.5f, (float) width,
                                        thickness));
}
