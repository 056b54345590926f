#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset table's look: its scroll bar is only a flat, translucent red
// thumb, with no track and no arrow buttons, whatever colours the table sets.
// Everything else (the header among it) is the framework's.
class SavePresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~SavePresetLookAndFeel() override;

    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
};
