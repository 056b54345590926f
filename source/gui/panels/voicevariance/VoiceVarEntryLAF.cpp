#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"

#include "gui/panels/voicevariance/VoiceVarValueBox.h"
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

namespace
{
// Digits with at most one point and an optional leading minus: the only
// texts the bars' parameters produce, and the only ones given fewer decimals.
bool isPlainNumber (const juce::String& text)
{
    const auto body = text.startsWithChar ('-') ? text.substring (1) : text;
    return body.containsAnyOf ("0123456789") && body.containsOnly ("0123456789.")
           && body.indexOfChar ('.') == body.lastIndexOfChar ('.');
}

int decimalsOf (const juce::String& number)
{
    const auto point = number.indexOfChar ('.');
    return point < 0 ? 0 : number.length() - point - 1;
}

// The fewest decimals that still show the value's first significant digit
// (none for zero).
int leastDecimalsFor (double value, int decimals)
{
    if (value == 0.0)
        return 0;
    for (int d = 0; d < decimals; ++d)
        if (std::round (std::abs (value) * std::pow (10.0, d)) >= 1.0)
            return d;
    return decimals;
}

juce::String withDecimals (double value, int decimals)
{
    return VoiceVarEntryLAF::withoutSignOnZero (decimals > 0 ? juce::String (value, decimals)
                                                             : juce::String ((juce::int64) std::llround (value)));
}
} // namespace

VoiceVarEntryLAF::FittedText VoiceVarEntryLAF::fitText (const juce::String& text, const juce::Font& font,
                                                        float startHeight, float room, Decimals decimals)
{
    const auto fits = [&] (const juce::String& candidate, float height)
    {
        return font.withHeight (height).getStringWidthFloat (candidate) <= room;
    };

    FittedText fitted { text, startHeight };
    if (fits (fitted.text, fitted.height))
        return fitted;

    if (decimals == Decimals::mayDrop && isPlainNumber (text))
    {
        const auto value = text.getDoubleValue();
        const auto shown = decimalsOf (text);
        for (auto d = shown - 1; d >= leastDecimalsFor (value, shown); --d)
        {
            fitted.text = withDecimals (value, d);
            if (fits (fitted.text, fitted.height))
                return fitted;
        }
    }

    constexpr float smallestHeight = 1.0f;
    while (fitted.height - 0.5f >= smallestHeight && ! fits (fitted.text, fitted.height))
        fitted.height -= 0.5f;
    return fitted;
}

juce::String VoiceVarEntryLAF::withoutSignOnZero (const juce::String& text)
{
    const auto unsignedText = text.substring (1);
    if (text.startsWithChar ('-') && isPlainNumber (unsignedText) && unsignedText.containsOnly ("0."))
        return unsignedText;
    return text;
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

        // Measured in the font it is drawn in, so what fits is drawn whole.
        const auto font = getLabelFont (label);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto fitted = fitText (label.getText(), font, 2.0f * EditorContext::scaleOf (label).unit,
                                     (float) textArea.getWidth());

        g.setColour (fade (label.findColour (juce::Label::textColourId)));
        g.setFont (font.withHeight (fitted.height));
        g.drawFittedText (fitted.text, textArea, label.getJustificationType(), 1, 1.0f);

        g.setColour (fade (label.findColour (juce::Label::outlineColourId)));
    }

    g.drawRect (label.getLocalBounds().toFloat(), 1.0f);
}

juce::Label* VoiceVarEntryLAF::createSliderTextBox (juce::Slider& slider)
{
    // The framework's colours and settings of a bar's value box, on a box
    // that fits the value while it is typed and lets a double-click through.
    const std::unique_ptr<juce::Label> framework (juce::LookAndFeel_V4::createSliderTextBox (slider));
    auto* box = new VoiceVarValueBox();
    framework->copyAllExplicitColoursTo (*box);
    box->setJustificationType (framework->getJustificationType());
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    box->onDoubleClick = [&slider] (const juce::MouseEvent& e)
    {
        const auto onBar = e.getEventRelativeTo (&slider);
        slider.hideTextBox (true);   // the box the first click opened, closed unchanged
        slider.mouseDoubleClick (onBar);
    };
    return box;
}

void VoiceVarEntryLAF::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}
