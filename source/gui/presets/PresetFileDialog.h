#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// The platform's file dialogs as the preset bar and the preset browser show
// them, and what a chosen file means for a preset manager.
//
// A dialog is always launched asynchronously: a modal loop inside a plug-in
// stalls hosts. On Linux it is the desktop's dialog program (zenity or
// kdialog) when one is installed, else the framework's own dialog. The
// desktop's program starts in the dialog's folder by making it the process's
// working directory, which is the host's: the host's own is put back as soon
// as the dialog is done. An owner keeps one PresetFileDialog: a new dialog
// replaces and closes the one still open, and destroying the owner closes it
// without a result. Message thread only.
class PresetFileDialog
{
public:
    struct Request
    {
        juce::String title;
        juce::File startingPoint;
        juce::String filePattern;
        int flags = 0;
    };

    using ResultHandler = std::function<void (const juce::File&)>;

    PresetFileDialog() = default;
    ~PresetFileDialog();

    // Shows the dialog. onResult gets the chosen file, or an empty juce::File
    // when the dialog was cancelled, on the message thread.
    void launch (const Request& request, ResultHandler onResult);

    // Shows a dialog for the request without waiting for it and returns what
    // keeps it open: letting that go closes the dialog without a result.
    // `finished` gets the chosen file (empty: cancelled) on the message thread.
    using Opener = std::function<std::shared_ptr<void> (const Request&, ResultHandler finished)>;

    // The platform's dialog, launched asynchronously.
    static std::shared_ptr<void> openPlatformDialog (const Request& request, ResultHandler finished);

    // What launch opens dialogs with: tests put a stand-in here that opens no
    // window and answers with the file of their choice.
    Opener opener = openPlatformDialog;

    // "Please enter the name of the preset to save", in the manager's folder,
    // its files only, in save mode.
    static Request saveRequest (const PresetManager& manager);
    // "Open a preset", the same folder and files, in open mode.
    static Request openRequest (const PresetManager& manager);
    // The preset library's folder, chosen as a directory.
    static Request findRequest (const juce::File& presetsRoot, const juce::String& fileExtension);

    // The preset name a file chosen in a save or open dialog stands for: its
    // file name with only a trailing "." + the manager's extension removed (a
    // typed name may lack it, and "Pad.v2" stays "Pad.v2"). Empty when no
    // file was chosen.
    static juce::String presetNameFor (const juce::File& chosen, const PresetManager& manager);

    // The file that saving a preset of that name writes: the manager's folder,
    // name + "." + its extension. An empty juce::File for a name the manager
    // refuses (empty, a path, a leading "~" ...).
    static juce::File presetFileFor (const juce::String& name, const PresetManager& manager);

    // The name to save under once an overwrite question about pendingFile is
    // confirmed: that file's preset name while the file is still the one a
    // save of that name writes, else empty (nothing is saved).
    static juce::String pendingPresetName (const juce::String& pendingFile, const PresetManager& manager);

private:
    void close();

    std::shared_ptr<void> openDialog;
    juce::File workingDirectoryBefore;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (PresetFileDialog)
};
