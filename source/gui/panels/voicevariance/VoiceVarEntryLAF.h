#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the value bars of the voice-variance window (each voice row's
// entries and the window's spread and limit bars): the framework's bar, with
// the value text drawn over it at the editor's font height, shortened until it
// fits, and faded with an outline when the bar is disabled. Each owner holds
// one by value and outlives its bars. Message thread.
class VoiceVarEntryLAF : public juce::LookAndFeel_V4
{
public:
    VoiceVarEntryLAF();
    ~VoiceVarEntryLAF() override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

    // The text and height the value is drawn with in a label of this width:
    // one character and half a pixel less per step while the text (measured
    // in font) is wider than the label, until it fits or the height is gone.
    struct FittedText
    {
        juce::String text;
        float height;
    };
    static FittedText fitText (juce::String text, const juce::Font& font, float startHeight, int labelWidth);
};
