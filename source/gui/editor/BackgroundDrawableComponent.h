#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

// The picture behind the whole editor, stretched to the editor's size. The
// vector picture is drawn once per size into a bitmap; every paint copies the
// bitmap. The editor owns the drawable, outlives this component, and takes
// snapshots of it for the overlays that show the background behind their own
// content. On screen (bufferOnScreen) the window copies the picture from a
// bitmap at the display's scale, leaving out the areas of the opaque views
// named with leaveOut: each of those draws its own copy of what lies beneath
// it, so the picture is not copied again under each of their repaints.
// Message thread.
class BackgroundDrawableComponent : public juce::Component
{
public:
    explicit BackgroundDrawableComponent (juce::Drawable* drawableToShow);
    ~BackgroundDrawableComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Keeps the picture the window shows in a bitmap at the window's scale.
    void bufferOnScreen();

    // On screen, the area of view (wherever it lies within this component)
    // is left out while view is visible and opaque.
    void leaveOut (juce::Component& view);

    // Draws the picture, stretched to fit, into a new bitmap of the current size.
    void renderImage();

    juce::Drawable* drawable;
    juce::Image image;

private:
    class ScreenImage;
    std::vector<juce::Component::SafePointer<juce::Component>> leftOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundDrawableComponent)
};
