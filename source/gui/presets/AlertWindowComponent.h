#pragma once

#include "gui/presets/FileDialogBackdrop.h"
#include "gui/presets/SaveButtonLAF.h"
#include "presets/PresetStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

// A small opaque panel laid over the editor or the preset browser, with one
// message: the question before a save replaces an existing preset file, or the
// report of a newly chosen preset directory, each with CANCEL and OK along its
// bottom edge; or the report that a preset was not saved or not loaded, which
// asks nothing and has OK alone. It is a plain child component; its owner
// shows it and a button hides it again. What OK does after a question or the
// directory report is the owner's: onConfirm gets the overlay's mode, the
// number of the component whose save waits for the answer (0 the main preset
// bar, 1 the preset browser, 2 the voice-variance window's bar); a report's OK
// only dismisses it. Escape answers as CANCEL does, and dismisses a report as
// its OK does. Message thread only.
class AlertWindowComponent : public juce::Component
{
public:
    AlertWindowComponent();
    ~AlertWindowComponent() override;

    void paint (juce::Graphics&) override;

    // Lays the labels out for their current texts, each as wide as its text
    // needs at the editor's font height: owners call it again after
    // changing a text or which labels are visible.
    void resized() override;

    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void inputAttemptWhenModal() override;

    // The overwrite question on behalf of the asker numbered mode. It
    // follows a file dialog, and it stands as that dialog stood: over the
    // dialogs' backdrop, which dims the rest of its parent (whichever window
    // of the editor lies there), waiting for its answer, with the keys. It
    // keeps them until hidden.
    void showOverwriteQuestion (int askerMode);

    // The report of a chosen preset directory, showing its path. The title
    // says so when the directory could not be used.
    void showDirectoryReport (const juce::File& directory, bool accepted = true);

    // A save that wrote nothing, and why (describePresetStatus, naming the
    // preset): on the directory report's two lines, the reason on up to two
    // more where it needs them. Where even three lines cannot hold it, the
    // name gives up characters from its middle to an ellipsis until they do;
    // the sentence is never cut.
    void showSaveFailure (PresetStatus status, const juce::String& name);

    // A preset that did not load, and why, on the same two lines, the same way.
    void showLoadFailure (PresetStatus status, const juce::String& name);

    // What it shows (none while hidden).
    enum class Message
    {
        none,
        overwriteQuestion,
        directoryReport,
        saveFailure,
        loadFailure
    };
    Message getMessage() const noexcept { return isVisible() ? shown : Message::none; }

    std::function<void (int)> onConfirm;
    int mode = 0;

    juce::Label fileExistsLabel { "THIS FILE ALREADY EXSITS!", "THIS FILE ALREADY EXSITS!" };
    juce::Label saveOverLabel { "ARE YOU SURE YOU WANT TO SAVE OVER IT?", "ARE YOU SURE YOU WANT TO SAVE OVER IT?" };
    juce::Label directoryTitleLabel { "SELECTED DIRECTORY", "PRESET DIRECTORY" };
    juce::Label directoryPathLabel { "DIRECTORY LOCATION", "PRESET DIRECTORY" };
    // The lines of a report's reason that did not fit beside its start above.
    std::array<juce::Label, 2> reasonEndLabels;
    juce::TextButton cancelButton { "CANCEL" };
    juce::TextButton okButton { "OK" };

private:
    void showMessage (Message message);
    void showFailure (Message failure, const juce::String& title, PresetStatus status, const juce::String& name);
    void dismiss();

    Message shown = Message::none;
    PresetStatus failureStatus = PresetStatus::ok;
    juce::String failureName;

    SaveButtonLAF buttonLookAndFeel;
    std::unique_ptr<FileDialogBackdrop> backdrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWindowComponent)
};
