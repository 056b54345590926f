#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The page tabs: each text button is a box in the middle of its area with a
// line to its right edge, so a row of tabs reads as boxes strung on one line.
// Frame, line and text take the button's juce::ComboBox::outlineColourId: the
// owner colours the selected tab bright, the others grey, and repaints. Only
// the mouse being over a tab changes its look (a faint veil in the box).
class ButtonWithLineLAF : public juce::LookAndFeel_V4
{
public:
    ~ButtonWithLineLAF() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
