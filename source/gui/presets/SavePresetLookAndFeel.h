#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset table's look: its scroll bar is only a flat, translucent red
// thumb, with no track and no arrow buttons, whatever colours the table sets;
// its header's titles are drawn as the framework draws them, but with their
// margins, sort mark and text sized by the editor's unit, as the columns are,
// so each title reads whole at every size of the editor. Everything else is
// the framework's.
class SavePresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~SavePresetLookAndFeel() override;

    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;
};
