#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the preset dialogs (the framework's own file dialog) and of the
// boxes they open (New Folder). The dialog is a window of its own, outside
// every editor, so the editor's looks, which size their text from the
// editor's unit, cannot draw it: it keeps the framework's drawing and fixed
// text sizes, in the editor's colours, framed so that it stands apart from
// the editor behind it.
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

    // A frame around the dialog's window (the framework draws none).
    void drawResizableWindowBorder (juce::Graphics&, int width, int height, const juce::BorderSize<int>&,
                                    juce::ResizableWindow&) override;

    // The framework's row, with the file's size and date in a colour that
    // reads on the row's background: lighter than the framework's grey, and
    // the highlighted text's colour on the selected row.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // The framework's label, except in the path box: a path too long for it
    // shows its end, the folder the dialog is in, where the framework's would
    // show its beginning and cut the rest.
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // What the path box shows of a path in this font and width: the whole
    // path when it fits; else "..." and as many of its last folders as fit,
    // whole; else "..." and as much of the last folder's end as fits.
    static juce::String pathEndThatFits (const juce::String& path, const juce::Font& font, float width);

    static constexpr float frameThickness = 2.0f;
};
