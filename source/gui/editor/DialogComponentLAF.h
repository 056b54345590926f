#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the right-click popup's buttons ("OK" and each row's "X"):
// cyan text on nothing, with a faint white wash while the pointer is over the
// button or it is held.
class DialogComponentLAF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};
