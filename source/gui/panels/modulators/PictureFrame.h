#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The backdrop the modulator pictures share: faint ruled lines one unit apart
// behind a picture and four corner brackets one unit outside it.
struct PictureFrame
{
    // Lines at top + unit, top + 2 unit, … above the bottom edge; none on the
    // top edge, and none at all without a unit.
    static void paintRuledLines (juce::Graphics&, juce::Rectangle<float> area, float unit);

    // An L of two one-unit strokes at each corner, one unit outside area.
    static void paintCornerMarks (juce::Graphics&, juce::Rectangle<float> area, float unit);
};
