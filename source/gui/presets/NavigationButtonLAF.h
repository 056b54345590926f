#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset bar's arrow buttons are drawn by the framework's own look for
// drawable buttons, not by the editor's default look: this look replaces
// nothing, it only keeps the editor's look away from them.
class NavigationButtonLAF : public juce::LookAndFeel_V4
{
public:
    ~NavigationButtonLAF() override;
};
