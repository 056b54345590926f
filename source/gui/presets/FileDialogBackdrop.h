#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What lies over an editor while one of its file dialogs, or the question
// that follows one, is open: the dialog is a window of its own over part of
// the editor, and wherever its edges run through the editor's captions they
// would read as half a label. Dimmed nearly to the background, the editor
// stays recognisable behind the dialog without a caption to misread, and
// the question that follows stands out alike from whatever window of the
// editor it opened over. It follows the editor's size, and takes the clicks
// the modal dialog leaves there. Message thread.
class FileDialogBackdrop : public juce::Component
{
public:
    // Lies over every other child of the editor until destroyed.
    explicit FileDialogBackdrop (juce::Component& editor);

    // Lies right beneath the overlay, a child of the editor, until destroyed:
    // over every other child when the overlay is on top of them all.
    FileDialogBackdrop (juce::Component& editor, juce::Component& overlay);
    ~FileDialogBackdrop() override;

    void paint (juce::Graphics&) override;
    void parentSizeChanged() override;

    // The share of the editor's own brightness that shows through.
    static constexpr float seeThrough = 0.1f;

private:
    JUCE_DECLARE_NON_COPYABLE (FileDialogBackdrop)
};
