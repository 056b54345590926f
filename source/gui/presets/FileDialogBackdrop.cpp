/*
 * Dims an editor by adding itself as a child that covers it at construction, then takes the
 * editor's new bounds whenever its size changes.
 */
#include "gui/presets/FileDialogBackdrop.h"

#include "gui/toolkit/Palette.h"

FileDialogBackdrop::FileDialogBackdrop (juce::Component& editor)
{
    setAlwaysOnTop (true);
    editor.addAndMakeVisible (*this);
    setBounds (editor.getLocalBounds());
    toFront (false);
}

FileDialogBackdrop::FileDialogBackdrop (juce::Component& editor, juce::Component& overlay)
{
    // Among the children that stay on top, as the overlay does.
    setAlwaysOnTop (overlay.isAlwaysOnTop());
    // Inserted at the overlay's own index, the backdrop pushes the overlay one place up and is
    // painted just before it.
    editor.addAndMakeVisible (*this, editor.getIndexOfChildComponent (&overlay));
    setBounds (editor.getLocalBounds());
}

FileDialogBackdrop::~FileDialogBackdrop() = default;

void FileDialogBackdrop::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack.withAlpha (1.0f - seeThrough));
}

void FileDialogBackdrop::parentSizeChanged()
{
    if (auto* editor = getParentComponent())
        setBounds (editor->getLocalBounds());
}
