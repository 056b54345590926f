#pragma once

#include "gui/presets/SaveButtonLAF.h"

// The preset browser's text buttons: the flat cyan buttons of SaveButtonLAF
// underlined by a thin grey line along their bottom edge.
class SaveButtonWithLineLAF : public SaveButtonLAF
{
public:
    ~SaveButtonWithLineLAF() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
