#include "gui/presets/SavePresetLookAndFeel.h"

#include "gui/toolkit/Palette.h"

SavePresetLookAndFeel::~SavePresetLookAndFeel() = default;

void SavePresetLookAndFeel::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool)
{
}

void SavePresetLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                           bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour (Palette::accentRed.withAlpha ((juce::uint8) 0x99));

    if (isScrollbarVertical)
        g.fillRect (x, thumbStartPosition, width, thumbSize);
    else
        g.fillRect (thumbStartPosition, y, thumbSize, height);
}
