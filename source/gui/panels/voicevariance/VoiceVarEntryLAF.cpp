#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

VoiceVarEntryLAF::VoiceVarEntryLAF()
{
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::white);
    setColour (juce::Slider::trackColourId, Palette::nearBlack.withAlpha ((juce::uint8) 0xff));
    setColour (juce::Slider::backgroundColourId, Palette::nearBlack.withAlpha ((juce::uint8) 0x66));
}

VoiceVarEntryLAF::~VoiceVarEntryLAF() = default;

VoiceVarEntryLAF::FittedText VoiceVarEntryLAF::fitText (juce::String text, const juce::Font& font, float startHeight,
                                                        int labelWidth)
{
    auto height = startHeight;
    while (std::ceil (font.getStringWidthFloat (text)) > (float) labelWidth && height > 0.0f)
    {
        text = text.dropLastCharacters (1);
        height -= 0.5f;
    }
    return { text, height };
}

void VoiceVarEntryLAF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
    {
        juce::LookAndFeel_V4::drawLabel (g, label);
    }
    else
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto fade = [alpha] (juce::Colour colour)
        {
            return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * alpha)));
        };

        const auto font = getLabelFont (label);
        const auto fitted = fitText (label.getText(), font,
                                     2.0f * EditorContext::scaleOf (label).unit, label.getWidth());

        g.setColour (fade (label.findColour (juce::Label::textColourId)));
        if (fitted.height > 0.0f)
            g.setFont (fitted.height);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        g.drawFittedText (fitted.text, textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (fade (label.findColour (juce::Label::outlineColourId)));
    }

    g.drawRect (label.getLocalBounds().toFloat(), 1.0f);
}

void VoiceVarEntryLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}
