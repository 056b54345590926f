#include "gui/panels/modulators/LfoSelectButton.h"

LfoSelectButton::LfoSelectButton()
    : juce::Button ("LfoSelectButton")
{
}

LfoSelectButton::~LfoSelectButton() = default;

void LfoSelectButton::setShape (int newShape)
{
    if (newShape == shape)
        return;

    shape = newShape;
    if (onShapeChanged)
        onShapeChanged (newShape);
    repaint();
}

void LfoSelectButton::paintButton (juce::Graphics&, bool, bool) {}
