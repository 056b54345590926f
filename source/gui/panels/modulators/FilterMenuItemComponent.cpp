/*
 * Draws one entry of the type menu, with the model's curve on the left and its label on the right,
 * and reports a release to the callback. The curve comes from the entry's own FilterDrawingManual,
 * whose settings are fixed at construction, so entries differ by model and not by the current knob
 * values. Painting and layout split the width at the same place, the opening button's width.
 */
#include "gui/panels/modulators/FilterMenuItemComponent.h"

#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/Palette.h"

FilterMenuItemComponent::FilterMenuItemComponent (int type, std::function<void (int)> callback, bool current,
                                                  juce::Rectangle<float> area, float sizeUnit)
    : filterType (type), onSelect (std::move (callback)), buttonArea (area), isCurrent (current), unit (sizeUnit)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    for (size_t i = 0; i < typeLabels.size(); ++i)
    {
        auto& label = typeLabels[i];
        addAndMakeVisible (label);
        label.setText (FilterSelectButton::typeLabels[i], juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        // A release over the label is a release over the entry.
        label.addMouseListener (this, false);
    }

    drawing.cutoff = 500.0f;
    drawing.resonance = 1.0f;
    drawing.mix = 1.0f;
    drawing.overdrive = 0.0f;
    drawing.unit = unit;
}

FilterMenuItemComponent::~FilterMenuItemComponent()
{
    for (auto& label : typeLabels)
        label.removeMouseListener (this);
}

void FilterMenuItemComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack);

    const auto W = (float) getWidth(), H = (float) getHeight();
    // The menu may give the entry another width than it asked for, so the curve takes the button's
    // width at most.
    const auto D = juce::jmin (W, buttonArea.getWidth());

    if (H > 0.0f)
    {
        g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));
        const auto thickness = 0.25f * unit;
        float y = 0.0f;

        // With no unit yet only the first line is drawn, not an endless row of them.
        do
        {
            g.drawLine (0.0f, y, D, y, thickness);
            y += unit;
        } while (unit > 0.0f && y < H);
    }

    if (isCurrent)
    {
        g.setColour (Palette::cyan);
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, W, H), 1.0f);
    }

    {
        juce::Graphics::ScopedSaveState clipOfTheCurve (g);
        drawing.filterType = filterType;
        drawing.drawFilterCurve (g, { 0.0f, 0.0f, D, H }, Palette::cyan);
    }
}

void FilterMenuItemComponent::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto D = juce::jmin (W, buttonArea.getWidth());

    // All ten labels are children, but only the one for this type gets bounds; the others stay
    // empty and show nothing. An unknown type shows no label.
    if (filterType >= 1 && filterType <= (int) typeLabels.size())
        typeLabels[(size_t) filterType - 1].setBounds ((int) D, 0, (int) (W - D), (int) H);
}

void FilterMenuItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // A button 100 wide asks for 175, which leaves 75 for the label.
    idealWidth = (int) (buttonArea.getWidth() * 1.75f);
    idealHeight = (int) buttonArea.getHeight();
}

void FilterMenuItemComponent::mouseUp (const juce::MouseEvent&)
{
    if (onSelect)
        onSelect (filterType);
}
