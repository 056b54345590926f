/*
 * Clips to the area below a path, paints fading stripes down it, then draws the path within the
 * same clip.
 */
#include "gui/editor/FillUnderPath.h"

#include <cmath>

void fillUnderPath (juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                    juce::Rectangle<float> size, float unit)
{
    if (! (unit > 0.0f) || path.isEmpty())
        return;

    const auto width = size.getWidth();
    const auto height = size.getHeight();
    const auto bounds = path.getBounds();

    // The extension goes on from the path's last point, so the path should end at its right.
    auto area = path;
    area.lineTo (bounds.getRight(), height);
    area.lineTo (bounds.getX(), height);

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);

    const auto stripes = std::max (1, (int) std::ceil (height / unit));
    for (int i = 0; i < stripes; ++i)
    {
        // Height 100 and unit 8 give 13 stripes, with alpha 255, 235 and so on down to 20.
        const auto alpha = (juce::uint8) juce::roundToInt (255.0f * (1.0f - (float) i / (float) stripes));
        g.setColour (colour.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (0.0f, (float) i * unit - unit / 16.0f, width, 1.125f * unit));
    }

    g.fillPath (path);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}
