#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the value bars of the voice-variance window (each voice row's
// entries and the window's spread and limit bars): the framework's bar, with
// the value text drawn whole over it at the editor's font height, fitted to
// the bar, and faded with an outline when the bar is disabled. The value box
// over each bar is a VoiceVarValueBox. Each owner holds one by value and
// outlives its bars. Message thread.
class VoiceVarEntryLAF : public juce::LookAndFeel_V4
{
public:
    VoiceVarEntryLAF();
    ~VoiceVarEntryLAF() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // How a value text is made to fit a bar: a number never loses a digit
    // before its point. Shown, it first gives up decimals (rounded, keeping
    // its first significant digit, so a small offset never reads as 0); being
    // typed over, it keeps every character. Then the font shrinks half a
    // pixel at a time until the text fits (or reaches a pixel).
    enum class Decimals
    {
        mayDrop,
        keep
    };
    struct FittedText
    {
        juce::String text;
        float height;
    };
    static FittedText fitText (const juce::String& text, const juce::Font& font, float startHeight, float room,
                               Decimals decimals = Decimals::mayDrop);

    // A text that reads as zero, without the minus sign rounding left on it
    // ("-0.00" becomes "0.00"); any other text unchanged.
    static juce::String withoutSignOnZero (const juce::String& text);
};
