#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The picture behind the whole editor, stretched to the editor's size. The
// vector picture is drawn once per size into a bitmap; every paint copies the
// bitmap. The editor owns the drawable, outlives this component, and takes
// snapshots of it for the overlays that show the background behind their own
// content. Message thread.
class BackgroundDrawableComponent : public juce::Component
{
public:
    explicit BackgroundDrawableComponent (juce::Drawable* drawableToShow);
    ~BackgroundDrawableComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Draws the picture, stretched to fit, into a new bitmap of the current size.
    void renderImage();

    juce::Drawable* drawable;
    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundDrawableComponent)
};
