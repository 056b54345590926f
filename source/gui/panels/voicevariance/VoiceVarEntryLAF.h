#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the value bars of the voice-variance window (each voice row's
// entries and the window's spread and limit bars): the framework's bar, with
// the value text drawn whole over it in the format of the bar's column of
// numbers (VoiceVarValueColumns; a bar in none fits its value alone), and
// faded with an outline when the bar is disabled. The value box over each bar
// is a VoiceVarValueBox. Each owner holds one by value and outlives its bars.
// Message thread.
class VoiceVarEntryLAF : public juce::LookAndFeel_V4
{
public:
    VoiceVarEntryLAF();
    ~VoiceVarEntryLAF() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // How a column of value boxes shows its numbers: every box with at most
    // this many decimals, at this font height and horizontal scale.
    struct TextFormat
    {
        int decimals = 0;
        float height = 0.0f;
        float horizontalScale = 1.0f;
        bool operator== (const TextFormat&) const = default;
    };

    // The one format of a column of boxes showing these texts in this room
    // (the width of the narrowest box's text area), starting at the editor's
    // font height. A number never loses a digit before its point, and
    // rounding never moves a value by more than a tenth of itself, so a small
    // offset never reads as 0, nor 0.7 as 1 beside a value of 100. The text
    // first fits as captions do (FittedText): narrowed slightly, then smaller
    // down to the smallest readable height, then narrowed a little more; only
    // when the column's widest value cannot fit so does every box give up a
    // decimal (rounding), and the fitting starts again. A column that cannot
    // fit even with its fewest decimals gets smaller still.
    static constexpr float smallestFontShare = 0.8f;
    // The editor's font height at its smallest size: digits set smaller stop
    // reading as digits.
    static constexpr float smallestReadableHeight = 6.6f;
    static constexpr double largestRoundingError = 0.1;
    static float smallestReadable (float fontHeight);
    static TextFormat columnFormat (const juce::StringArray& texts, const juce::Font& font, float fontHeight, float room);

    // A text as a box of that format shows it: a number with at most decimals
    // decimals, rounded; zero without a sign; any other text unchanged.
    static juce::String shownText (const juce::String& text, int decimals);

    // The largest height, from startHeight down by half a pixel at a time to
    // a pixel, at which text fits room, every character kept.
    static float fittingHeight (const juce::String& text, const juce::Font& font, float startHeight, float room);

    // A text that reads as zero, without the minus sign rounding left on it
    // ("-0.00" becomes "0.00"); any other text unchanged.
    static juce::String withoutSignOnZero (const juce::String& text);
};
