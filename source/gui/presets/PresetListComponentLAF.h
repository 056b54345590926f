#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset bar's list: the closed box (no frame, a grey underline and a
// white down arrow over the bar's stripes), its text, the text shown while
// nothing is selected and the rows of its drop-down menu (white on near-black,
// cyan while highlighted). All its text is one plain font of height fontSize,
// which the bar keeps at the general font height on every layout; the menu's
// rows are as high as the box's text label.
class PresetListComponentLAF : public juce::LookAndFeel_V4
{
public:
    PresetListComponentLAF();
    ~PresetListComponentLAF() override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // The height of every text this look draws.
    float fontSize;

private:
    juce::Font listFont() const { return juce::Font (fontSize); }
};
