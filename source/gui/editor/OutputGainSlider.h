#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The horizontal output gain slider over the output view's level strip. A
// double-click returns it to the gain's default through the framework's own
// double-click handling (its attachment sets the default), inside a gesture.
class OutputGainSlider : public juce::Slider
{
public:
    ~OutputGainSlider() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
};
