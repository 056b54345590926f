/*
 * Paints the LFO's shape as the face of a button, with setShape keeping the button's shape and the
 * inner drawing's type in step.
 */
#include "gui/panels/modulators/LfoSelectButton.h"

#include "gui/toolkit/EditorContext.h"

LfoSelectButton::LfoSelectButton()
    : juce::Button ("LfoSelectButton")
{
}

LfoSelectButton::~LfoSelectButton() = default;

void LfoSelectButton::setShape (int newShape)
{
    if (newShape == shape)
        return;

    // Stored before the callback runs, so a callback that sets the same shape again returns at
    // once instead of recursing.
    shape = newShape;
    drawing.type = newShape;
    if (onShapeChanged)
        onShapeChanged (newShape);
    repaint();
}

void LfoSelectButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    g.fillAll (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? juce::Colour (0x17ffffff)
                                                                       : juce::Colours::transparentBlack);
    localArea = getLocalBounds().toFloat();
    drawing.unit = EditorContext::scaleOf (*this).unit;
    drawing.drawShape (g, localArea, colour, shape, phase);
}
