#include "gui/editor/BackgroundDrawableComponent.h"

BackgroundDrawableComponent::BackgroundDrawableComponent (juce::Drawable* drawableToShow)
    : drawable (drawableToShow)
{
}

BackgroundDrawableComponent::~BackgroundDrawableComponent() = default;

void BackgroundDrawableComponent::resized()
{
    renderImage();
}

void BackgroundDrawableComponent::renderImage()
{
    image = {};
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    if (drawable == nullptr)
        return;

    // Width and height are scaled apart: the editor keeps nearly the picture's
    // own ratio, so the stretch never shows.
    juce::Graphics g (image);
    drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
}

void BackgroundDrawableComponent::paint (juce::Graphics& g)
{
    if (image.isValid() && ! g.isClipEmpty())
        g.drawImageAt (image, 0, 0);
}
