#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <utility>

// How a caption, menu entry or tab text is set into a width too narrow for it
// at its font's height. Narrowed letters soon become hard to read, smaller
// ones less soon; captions side by side should keep one height where they
// can. So a text first narrows slightly (to slightHorizontalScale, which the
// eye hardly notices), then gets smaller (down to minimumHeightShare of the
// height), then narrows to minimumHorizontalScale at most; a text that fits
// in none of these ways gets smaller still, never narrower. Only a text that
// does not fit on one line within these bounds, where more lines fit, breaks
// at its spaces and after its hyphens into as few lines as keep it within
// them (or as let it be largest). Nothing is ever cut off. Message thread
// (painting).
struct FittedText
{
    static constexpr float slightHorizontalScale = 0.85f;
    static constexpr float minimumHeightShare = 0.7f;
    static constexpr float minimumHorizontalScale = 0.8f;

    // The text set in the font's typeface and letter spacing, no higher than
    // the font and in at most maxLines lines (at least one). A caption of a
    // row whose captions keep one height passes a smallestShare of 1: it
    // narrows to minimumHorizontalScale before it gets smaller.
    static FittedText fit (const juce::String& text, const juce::Font& font, float width, int maxLines,
                           float smallestShare = minimumHeightShare);

    // The share of a font's height and the horizontal scale a line gets
    // when, set at full size, its width must shrink by factor to fit: the
    // order above, with smallestShare as the floor of the second step.
    static std::pair<float, float> sizeFor (float factor, float smallestShare = minimumHeightShare);

    // The width of the widest line in the chosen font.
    float getWidth() const;

    // Draws the lines, one font height apart, placed in the area as the
    // justification says (the block of lines as a whole vertically, each
    // line horizontally), in the current colour.
    void draw (juce::Graphics&, juce::Rectangle<float> area, juce::Justification) const;

    juce::Font font;
    juce::StringArray lines;
};
