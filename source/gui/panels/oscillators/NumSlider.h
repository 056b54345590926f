#pragma once

#include "gui/panels/oscillators/NumOscsSliderLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The number of active oscillators: a vertical bar slider whose read-only
// value box covers it; dragging on it changes the number, hovering lights it.
class NumSlider : public juce::Slider
{
public:
    NumSlider();
    ~NumSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool hovered = false;

private:
    NumOscsSliderLAF numOscsLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NumSlider)
};
