#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the preset dialogs (the framework's own file dialog). The
// dialog is a window of its own, outside every editor, so the editor's looks,
// which size their text from the editor's unit, cannot draw it: it keeps the
// framework's drawing and fixed text sizes, in the editor's colours.
class FileDialogLAF : public juce::LookAndFeel_V4
{
public:
    FileDialogLAF();
    ~FileDialogLAF() override;

    // The framework's layout, with room for the name box's caption ("file:")
    // in the typeface the plug-in draws in, which is wider than the one the
    // framework's margin was made for.
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
};
