#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// The file dialogs of the preset bar and the preset browser, and what a
// chosen file means for a preset manager.
//
// The dialog is the framework's own, a window of the plug-in's process: the
// desktop's dialog programs would be started as child processes of the host,
// and forking the host makes the audio thread pay for copying its memory
// pages. It is launched asynchronously (a modal loop inside a plug-in stalls
// hosts), centred over the editor that holds the view and sized after it,
// framed, in the editor's colours, over a backdrop that dims that editor
// while it is open (FileDialogLAF, FileDialogBackdrop). An owner keeps one
// PresetFileDialog: a new dialog replaces and closes the one
// still open, and destroying the owner closes it without a result. Message
// thread only.
class PresetFileDialog
{
public:
    struct Request
    {
        juce::String title;
        juce::File startingPoint;
        juce::String filePattern;
        int flags = 0;
        // The view that asked: the dialog is placed over its editor (none:
        // over the active window, at the framework's size).
        juce::Component* view = nullptr;
        // Where the last dialog of this kind ended, kept by whoever outlives
        // the dialog (none: no memory). launch opens the dialog there instead
        // of at startingPoint while it is a folder, and puts the folder of
        // the file chosen there.
        juce::File* lastFolder = nullptr;
    };

    using ResultHandler = std::function<void (const juce::File&)>;

    // view: the view whose dialogs these are (placed over its editor).
    explicit PresetFileDialog (juce::Component* view = nullptr);
    ~PresetFileDialog();

    // Shows the dialog. onResult gets the chosen file, or an empty juce::File
    // when the dialog was cancelled, on the message thread. A cancelled
    // dialog leaves the request's lastFolder as it was: the folder the last
    // file went to or came from is the one to come back to.
    void launch (Request request, ResultHandler onResult);

    // Shows a dialog for the request without waiting for it and returns what
    // keeps it open: letting that go closes the dialog without a result.
    // `finished` gets the chosen file (empty: cancelled) on the message thread.
    using Opener = std::function<std::shared_ptr<void> (const Request&, ResultHandler finished)>;

    // The framework's own dialog, launched asynchronously; it starts no
    // process. Its New Folder box comes in the dialog's look.
    static std::shared_ptr<void> openFrameworkDialog (const Request& request, ResultHandler finished);

    // What launch opens dialogs with: tests put a stand-in here that opens no
    // window and answers with the file of their choice.
    Opener opener = openFrameworkDialog;

    // "Please enter the name of the preset to save" ("... of the voice
    // variation to save" for a voice-variation manager), in the manager's
    // folder, listing its files (choosing an existing one is the owner's
    // overwrite question, not the dialog's), in save mode; remembered in the
    // manager's lastSaveDialogFolder.
    static Request saveRequest (PresetManager& manager);
    // "Open a preset" ("Open a voice variation"), the same folder, its files
    // listed and selectable; remembered in the manager's lastOpenDialogFolder.
    static Request openRequest (PresetManager& manager);
    // The preset library's folder, chosen as a directory.
    static Request findRequest (const juce::File& presetsRoot, const juce::String& fileExtension);

    // Where a dialog goes over an editor with these screen bounds, inside the
    // usable area of its display: centred on the editor, sized after it
    // within what the dialog's own layout needs and what reads well.
    static juce::Rectangle<int> boundsOver (juce::Rectangle<int> editorOnScreen, juce::Rectangle<int> displayArea);

    // The preset name a file chosen in a save or open dialog stands for: its
    // file name with only a trailing "." + the manager's extension removed (a
    // typed name may lack it, and "Pad.v2" stays "Pad.v2"). Empty when no
    // file was chosen.
    static juce::String presetNameFor (const juce::File& chosen, const PresetManager& manager);

    // The file a save of the file chosen in a save dialog writes: in the
    // folder the dialog ended in (the manager's, one of its sub-folders or any
    // other), the preset name + "." + the manager's extension. An empty
    // juce::File for no choice and for a name the manager refuses (a path, a
    // leading "~" is taken literally ...).
    static juce::File saveTargetFor (const juce::File& chosen, const PresetManager& manager);

    // The file to save over once an overwrite question about pendingFile is
    // confirmed: that file while it is still what a save dialog's choice of it
    // writes, else an empty juce::File (nothing is saved).
    static juce::File pendingTarget (const juce::String& pendingFile, const PresetManager& manager);

private:
    juce::Component::SafePointer<juce::Component> view;
    std::shared_ptr<void> openDialog;

    JUCE_DECLARE_NON_COPYABLE (PresetFileDialog)
};
