/*
 * Turns a slider's value into five filled star paths, laid out from the slider's rectangle at each
 * paint.
 */
#include "gui/presets/StarSliderLookAndFeel.h"

#include "gui/toolkit/Palette.h"

#include <cmath>

StarSliderLookAndFeel::~StarSliderLookAndFeel() = default;

juce::Path StarSliderLookAndFeel::createStar (float centreX, float centreY, float size)
{
    const auto innerRadius = 0.5f * size;
    // The ratio is sin 54° to sin 18°, that of a regular pentagram; size 10 gives radii of 5 and
    // about 13.1.
    const auto outerRadius = innerRadius * 0.809017f / 0.309017f;

    juce::Path star;
    for (int i = 0; i < 10; ++i)
    {
        // Even steps are inner corners and odd ones tips; step 7 lands on 270°, the tip pointing
        // straight up.
        const auto angle = juce::degreesToRadians (18.0f + 36.0f * (float) i);
        const auto radius = i % 2 == 0 ? innerRadius : outerRadius;
        const juce::Point<float> vertex (centreX + radius * std::cos (angle), centreY + radius * std::sin (angle));

        if (i == 0)
            star.startNewSubPath (vertex);
        else
            star.lineTo (vertex);
    }
    star.closeSubPath();
    return star;
}

void StarSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                              float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto lit = (int) slider.getValue();
    // Each star sits in the middle of its fifth: a width of 200 puts the centres at 20, 60, 100,
    // 140 and 180.
    const int left = x + width / 10, step = width / 5, centreY = y + height / 2;
    const auto size = (float) juce::jmin (width / 20, height);

    for (int k = 0; k < 5; ++k)
    {
        g.setColour (Palette::red.withAlpha ((juce::uint8) (lit >= k + 1 ? 0xcc : 0x33)));
        g.fillPath (createStar ((float) (left + k * step), (float) centreY, size));
    }
}
