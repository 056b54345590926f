#include "gui/panels/oscillators/WaveMenuItemComponent.h"

#include "gui/panels/oscillators/WaveformIcons.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

WaveMenuItemComponent::WaveMenuItemComponent (int waveformNumber, std::function<void (int)> onChosen, bool ticked,
                                              juce::Rectangle<float> bounds, float unitToUse)
    : isTicked (ticked), waveform (waveformNumber), callback (std::move (onChosen)), buttonBounds (bounds),
      unit (unitToUse)
{
    for (int i = 0; i < (int) captions.size(); ++i)
    {
        auto& caption = captions[(size_t) i];
        caption.setName (WaveformIcons::waveformCaptionName (i + 1));
        caption.setText (WaveformIcons::waveformCaption (i + 1), juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::centred);
        // A click on the caption is a click on the entry.
        caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    }

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

WaveMenuItemComponent::~WaveMenuItemComponent() = default;

void WaveMenuItemComponent::mouseUp (const juce::MouseEvent&)
{
    if (callback)
        callback (waveform);
}

void WaveMenuItemComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    g.fillAll (juce::Colours::black);

    const auto iconBox = juce::jmin (width, buttonBounds.getWidth());
    const juce::Rectangle<float> icon (2.0f, 2.0f, juce::jmax (iconBox - 4.0f, 0.0f), juce::jmax (height - 4.0f, 0.0f));

    if (icon.getHeight() > 0.0f && unit > 0.0f)
    {
        g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));
        for (auto y = icon.getY(); y < icon.getBottom(); y += unit)
            g.drawLine (icon.getX(), y, icon.getRight(), y, 0.25f * unit);
    }

    if (waveform >= 1 && waveform <= 8)
    {
        WaveformIcons::drawWaveform (g, waveform, icon, Palette::cyan, 1.0f, WaveformIcons::menuShape (waveform), unit);
        captions[(size_t) waveform - 1].setBounds ((int) iconBox, 0, (int) (width - iconBox), (int) height);
    }

    if (isTicked)
    {
        g.setColour (Palette::cyan);
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (width, 2.0f) - 2.0f, juce::jmax (height, 2.0f) - 2.0f),
                    1.0f);
    }
}

void WaveMenuItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = (int) ((double) buttonBounds.getWidth() * 1.75);
    idealHeight = (int) buttonBounds.getHeight();
    if (idealWidth <= 0)
        return;

    // Three quarters of the icon's width beside it, or the room every caption
    // needs on one line at the height the editor's captions are set at
    // (narrowed at most slightly), where that is wider: the captions of one
    // menu then read alike, and none is set smaller than the editor's others.
    auto& caption = captions.front();
    const auto fontHeight = 2.0f * unit;
    auto widest = 0.0f;
    for (auto& each : captions)
        widest = juce::jmax (widest, getCustomFont (fontHeight, 0.1f).getStringWidthFloat (each.getText()));
    const auto captionRoom = (int) std::ceil (widest * FittedText::slightHorizontalScale)
                             + embeddedLabelBorder (caption, fontHeight).getLeftAndRight();

    idealWidth = juce::jmax (idealWidth, (int) buttonBounds.getWidth() + captionRoom);
}
