/*
 * Paints a stretched picture through two bitmaps. renderImage draws the drawable into one of the
 * component's own size, which paint copies; once bufferOnScreen has run, ScreenImage keeps a
 * second at the display's scale, made through that same paint. The second is redrawn only after an
 * invalidation or a size change, so code that calls renderImage directly must also call repaint
 * for the window to show the result.
 */
#include "gui/editor/BackgroundDrawableComponent.h"

// What JUCE's own buffering does (the component painted whole into a bitmap at
// the context's scale, copied from it while nothing changed), with the areas
// of the views left out excluded before the copy.
class BackgroundDrawableComponent::ScreenImage : public juce::CachedComponentImage
{
public:
    explicit ScreenImage (BackgroundDrawableComponent& c) : owner (c) {}

    void paint (juce::Graphics& g) override
    {
        const auto bounds = owner.getLocalBounds();
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto scaledBounds = bounds * scale;
        if (bounds.isEmpty() || scaledBounds.isEmpty())
            return;

        if (! valid || image.getBounds() != scaledBounds)
        {
            image = juce::Image (owner.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, scaledBounds.getWidth(),
                                 scaledBounds.getHeight(), ! owner.isOpaque());
            juce::Graphics imageGraphics (image);
            // The factors come from the bitmap's whole-pixel size, not from scale: 801 wide at
            // 1.25 is 1001.25, kept as 1001, so the picture is drawn at 1001 / 801 and fills the
            // bitmap exactly.
            imageGraphics.addTransform (juce::AffineTransform::scale ((float) scaledBounds.getWidth() / (float) bounds.getWidth(),
                                                                      (float) scaledBounds.getHeight() / (float) bounds.getHeight()));
            // Passing true ignores the component's alpha here, because the copy below applies it;
            // otherwise it would count twice.
            owner.paintEntireComponent (imageGraphics, true);
            valid = true;
        }

        juce::Graphics::ScopedSaveState state (g);
        // Views are cut from the clip, not from the bitmap, so one that hides or turns transparent
        // gets its background back without a redraw of the bitmap. A deleted view reads as null
        // and is skipped.
        for (const auto& view : owner.leftOut)
            if (view != nullptr && view->isVisible() && view->isOpaque())
                g.excludeClipRegion (owner.getLocalArea (view.getComponent(), view->getLocalBounds()));

        if (g.isClipEmpty())
            return;

        g.setColour (juce::Colours::black.withAlpha (owner.getAlpha()));
        g.drawImageTransformed (image, juce::AffineTransform::scale ((float) bounds.getWidth() / (float) scaledBounds.getWidth(),
                                                                     (float) bounds.getHeight() / (float) scaledBounds.getHeight()),
                                false);
    }

    bool invalidateAll() override
    {
        // Returning true lets the repaint carry on to the window; false would stop it here.
        valid = false;
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override
    {
        image = {};
        valid = false;
    }

private:
    BackgroundDrawableComponent& owner;
    juce::Image image;
    bool valid = false;
};

BackgroundDrawableComponent::BackgroundDrawableComponent (juce::Drawable* drawableToShow)
    : drawable (drawableToShow)
{
}

BackgroundDrawableComponent::~BackgroundDrawableComponent() = default;

void BackgroundDrawableComponent::bufferOnScreen()
{
    // The component takes ownership of the new object and deletes any cached image set before.
    setCachedComponentImage (new ScreenImage (*this));
}

void BackgroundDrawableComponent::leaveOut (juce::Component& view)
{
    leftOut.emplace_back (&view);
}

void BackgroundDrawableComponent::resized()
{
    renderImage();
}

void BackgroundDrawableComponent::renderImage()
{
    // Cleared first, so an empty size leaves an invalid image and paint draws nothing.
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
