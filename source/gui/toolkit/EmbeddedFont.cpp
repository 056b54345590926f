/*
 * Gives the interface its one typeface and draws labels in it. A lazily created singleton holds a
 * font made from the embedded data; getCustomFont derives sized copies from it.
 * drawLabelInEmbeddedFont asks embeddedLabelBorder for the text area, lets FittedText choose size
 * and line breaks, then draws text and frame. keepCaptionHeight leaves a mark in the label's
 * properties that this drawing reads back.
 */
#include "gui/toolkit/EmbeddedFont.h"

#include "gui/toolkit/FittedText.h"

#include "BinaryData.h"

namespace
{
// Owned by the framework's shutdown rather than by static destruction, so the
// typeface goes while the framework that made it is still there.
class EmbeddedFontCache : public juce::DeletedAtShutdown
{
public:
    EmbeddedFontCache() : font (createEmbeddedTypeface()) {}
    // Resets the static instance pointer, which would otherwise dangle after deletion.
    ~EmbeddedFontCache() override { clearSingletonInstance(); }

    const juce::Font font;

    JUCE_DECLARE_SINGLETON (EmbeddedFontCache, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedFontCache)

// The widest a label's side margin is, as a share of its font's height.
constexpr float maximumSideMarginShare = 0.4f;

const juce::Identifier keepsCaptionHeightProperty { "keepsCaptionHeight" };
}

void keepCaptionHeight (juce::Label& label)
{
    label.getProperties().set (keepsCaptionHeightProperty, true);
}

bool keepsCaptionHeight (const juce::Label& label)
{
    // A label that was never marked has no such property and reads as false.
    return label.getProperties().getWithDefault (keepsCaptionHeightProperty, false);
}

juce::Typeface::Ptr createEmbeddedTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::MartianMono_600SemiBold_ttf,
                                                    (size_t) BinaryData::MartianMono_600SemiBold_ttfSize);
}

juce::Font getCustomFont (float height, float extraKerning)
{
    // Both calls return altered copies, so the shared font keeps its own height and spacing.
    return EmbeddedFontCache::getInstance()->font.withHeight (height).withExtraKerningFactor (extraKerning);
}

void drawLabelInEmbeddedFont (juce::Graphics& g, juce::Label& label, float fontHeight)
{
    label.setMinimumHorizontalScale (FittedText::minimumHorizontalScale);
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    // Starts out transparent, so the frame stays invisible for a disabled label being edited,
    // which neither branch below gives a colour.
    juce::Colour frameColour;

    if (! label.isBeingEdited())
    {
        const auto textArea = embeddedLabelBorder (label, fontHeight).subtractedFrom (label.getLocalBounds());
        // Lines that fit; a height of 0 (nothing laid out yet) or a tiny one draws one.
        const auto lines = fontHeight >= 1.0f ? juce::jmax (1, (int) ((float) textArea.getHeight() / fontHeight)) : 1;
        // A text area 25 high at font height 10 allows 2 lines. A smallest share of 1 makes a
        // marked label narrow before it shrinks.
        const auto text = FittedText::fit (label.getText(), getCustomFont (fontHeight, 0.1f), (float) textArea.getWidth(), lines,
                                           keepsCaptionHeight (label) ? 1.0f : FittedText::minimumHeightShare);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        text.draw (g, textArea.toFloat(), label.getJustificationType());
        frameColour = label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha);
    }
    else if (label.isEnabled())
    {
        frameColour = label.findColour (juce::Label::outlineColourId);
    }

    g.setColour (frameColour);
    g.drawRect (label.getLocalBounds());
}

juce::BorderSize<int> embeddedLabelBorder (juce::Label& label, float fontHeight)
{
    auto border = label.getLookAndFeel().getLabelBorderSize (label);
    const auto side = captionSideMargin (fontHeight);
    border.setLeft (juce::jmin (border.getLeft(), side));
    border.setRight (juce::jmin (border.getRight(), side));
    return border;
}

int captionSideMargin (float fontHeight)
{
    // Truncates: a height of 12 gives 4.8, so 4 pixels.
    return (int) (maximumSideMarginShare * fontHeight);
}
