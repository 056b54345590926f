#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Flat text buttons: cyan text in the general font height with no frame and
// no fill, and a faint white veil while the mouse is over the button or
// pressing it. The preset bar, the preset browser and the alert overlay use
// it, and so do the editor's panels that want the same quiet buttons; each
// owner holds its own instance. The button's colours and its enabled state
// change nothing: a disabled button looks like an enabled one.
class SaveButtonLAF : public juce::LookAndFeel_V4
{
public:
    ~SaveButtonLAF() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
