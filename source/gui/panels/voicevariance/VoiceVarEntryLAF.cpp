#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"

#include "gui/panels/voicevariance/VoiceVarBar.h"
#include "gui/panels/voicevariance/VoiceVarValueBox.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/FittedText.h"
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

// The fewest decimals, up to its own, at which the value rounds to within
// the largest rounding error of itself (none for zero).
int leastDecimalsFor (double value, int decimals)
{
    for (int d = 0; d < decimals; ++d)
    {
        const auto step = std::pow (10.0, d);
        if (std::abs (std::round (value * step) / step - value) <= VoiceVarEntryLAF::largestRoundingError * std::abs (value))
            return d;
    }
    return decimals;
}

juce::String withDecimals (double value, int decimals)
{
    return VoiceVarEntryLAF::withoutSignOnZero (decimals > 0 ? juce::String (value, decimals)
                                                             : juce::String ((juce::int64) std::llround (value)));
}
} // namespace

juce::String VoiceVarEntryLAF::shownText (const juce::String& text, int decimals)
{
    if (! isPlainNumber (text) || decimalsOf (text) <= decimals)
        return withoutSignOnZero (text);
    return withDecimals (text.getDoubleValue(), juce::jmax (0, decimals));
}

float VoiceVarEntryLAF::fittingHeight (const juce::String& text, const juce::Font& font, float startHeight, float room)
{
    constexpr float smallestHeight = 1.0f;
    auto height = startHeight;
    while (height - 0.5f >= smallestHeight && font.withHeight (height).getStringWidthFloat (text) > room)
        height -= 0.5f;
    return height;
}

float VoiceVarEntryLAF::smallestReadable (float fontHeight)
{
    return juce::jmin (fontHeight, juce::jmax (smallestFontShare * fontHeight, smallestReadableHeight));
}

VoiceVarEntryLAF::TextFormat VoiceVarEntryLAF::columnFormat (const juce::StringArray& texts, const juce::Font& font,
                                                            float fontHeight, float room)
{
    // The most decimals any box shows, and the fewest that keep every value
    // within the rounding it may take.
    int most = 0, fewest = 0;
    for (const auto& text : texts)
        if (isPlainNumber (text))
        {
            most = juce::jmax (most, decimalsOf (text));
            fewest = juce::jmax (fewest, leastDecimalsFor (text.getDoubleValue(), decimalsOf (text)));
        }

    if (fontHeight <= 0.0f)
        return { most, fontHeight, 1.0f };

    // Widths scale with the height and the horizontal scale: measured once at
    // the starting height.
    const auto measuring = font.withHeight (fontHeight);
    const auto smallestShare = smallestReadable (fontHeight) / fontHeight;
    const auto formatFor = [&] (int decimals)
    {
        auto widest = 0.0f;
        juce::String widestText;
        for (const auto& text : texts)
        {
            const auto shown = shownText (text, decimals);
            const auto width = measuring.getStringWidthFloat (shown);
            if (width > widest)
            {
                widest = width;
                widestText = shown;
            }
        }
        const auto factor = widest > 0.0f ? juce::jmax (0.0f, room) / widest : 1.0f;
        const auto [share, scale] = FittedText::sizeFor (factor, smallestShare);
        // Down by hundredths where rounding leaves it a hair too wide.
        auto height = juce::jmax (1.0f, share * fontHeight);
        while (height > 1.0f && font.withHeight (height).withHorizontalScale (scale).getStringWidthFloat (widestText) > room)
            height = juce::jmax (1.0f, height - 0.01f);
        return TextFormat { decimals, height, scale };
    };

    const auto smallest = smallestReadable (fontHeight) - 0.01f;
    for (auto decimals = most; decimals > fewest; --decimals)
        if (const auto format = formatFor (decimals); format.height >= smallest)
            return format;
    return formatFor (fewest);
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
        const auto labelFont = getLabelFont (label);
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto room = (float) textArea.getWidth();
        const auto* bar = dynamic_cast<const VoiceVarBar*> (label.getParentComponent());
        const auto format = bar != nullptr && bar->columnFormat.has_value()
                                ? *bar->columnFormat
                                : columnFormat ({ label.getText() }, labelFont, 2.0f * EditorContext::scaleOf (label).unit, room);
        const auto text = shownText (label.getText(), format.decimals);
        // A column's format fits its narrowest bar; whatever changed since
        // (a bar laid out narrower, a text not yet decided) still shows whole.
        const auto font = labelFont.withHorizontalScale (format.horizontalScale);
        const auto height = fittingHeight (text, font, format.height, room);

        g.setColour (fade (label.findColour (juce::Label::textColourId)));
        g.setFont (font.withHeight (height));
        g.drawFittedText (text, textArea, label.getJustificationType(), 1, 1.0f);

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
