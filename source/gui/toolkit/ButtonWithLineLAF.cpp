#include "gui/toolkit/ButtonWithLineLAF.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"

namespace
{
// How far in from each side of its button a tab's box stands.
int tabBoxMargin (int buttonWidth)
{
    return (int) (0.15789f * (float) buttonWidth);
}
} // namespace

ButtonWithLineLAF::~ButtonWithLineLAF() = default;

void ButtonWithLineLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    const auto w = button.getWidth(), h = button.getHeight();
    const auto margin = tabBoxMargin (w);
    const auto right = w - margin;
    const auto middle = (float) (h / 2);

    juce::Path box;
    box.startNewSubPath ((float) right, 0.0f);
    box.lineTo ((float) margin, 0.0f);
    box.lineTo ((float) margin, (float) h);
    box.lineTo ((float) right, (float) h);
    box.closeSubPath();

    juce::Path line;
    line.startNewSubPath ((float) w, middle);
    line.lineTo ((float) right, middle);
    line.closeSubPath();

    if (button.isMouseOver (false))
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
        g.fillRect (margin, 0, right - margin, h);
    }

    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.strokePath (box, stroke);
    g.strokePath (line, stroke);
}

void ButtonWithLineLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto scale = EditorContext::scaleOf (button);
    const auto unit = scale.unit;
    const auto& text = button.getButtonText();

    if ((int) ((float) text.length() * unit) <= 0)
        return;

    const auto w = button.getWidth(), h = button.getHeight();
    const auto yIndent = juce::jmin (4, juce::roundToInt (0.3f * (float) h));
    const auto font = getTextButtonFont (button, h).withHeight (scale.pointsToFontHeight (scale.unitTimes2));

    // The text takes its box less a caption's side margins: a long tab text
    // ("OSCILLATORS", "FILTER 1" in its narrower tab) then reads at the
    // height of its row's other tabs and of the captions beside them.
    const auto left = tabBoxMargin (w) + captionSideMargin (font.getHeight());
    const auto textWidth = juce::jmax (0, w - 2 * left);
    const juce::Rectangle<int> area (left, yIndent, textWidth, h - 2 * yIndent);
    // A second line only where it fits under the first.
    const auto lines = juce::jlimit (1, 2, (int) ((float) area.getHeight() / font.getHeight()));
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    FittedText::fit (text, font, (float) textWidth, lines).draw (g, area.toFloat(), juce::Justification::centred);
}
