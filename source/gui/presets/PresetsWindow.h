#pragma once

#include "gui/presets/AlertWindowComponent.h"
#include "gui/presets/MyListBox.h"
#include "gui/presets/PresetDetailField.h"
#include "gui/presets/PresetFileDialog.h"
#include "gui/presets/SaveButtonWithLineLAF.h"
#include "gui/presets/SavePresetLookAndFeel.h"
#include "gui/presets/StarSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>
#include <vector>

class QuorvaneAudioProcessor;

// The preset browser: a panel the editor lays over its sections when the user
// asks for the preset library. Its left half is the sortable table of every
// main preset with its name, type, rating and date; its right half holds SAVE,
// SAVE AS and CLOSE, the shown preset's details (name, type, author, rating as
// stars, notes) and the library buttons FIND and RESCAN.
//
// Clicking a row shows that preset and loads it. The details can be edited and
// written back with SAVE (over the shown preset) or SAVE AS (save dialog).
// FIND points the library at another folder. It works only with main presets,
// through the processor's library scan and its main PresetManager.
//
// It follows saves made elsewhere (the editor's confirmed overwrite, the
// preset bar) from its first save dialog on, through the manager's
// presetSavedHook, never through the processor's name handler: the notice is
// posted to the message thread and loads nothing, so a state restore on the
// host's thread never reaches the browser. The text boxes of the details
// are made when the browser shows and released when it hides, their text
// kept. Everything else runs on the message thread.
class PresetsWindow : public juce::Component
{
public:
    explicit PresetsWindow (QuorvaneAudioProcessor& processor);
    ~PresetsWindow() override;

    bool hitTest (int x, int y) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Rescans the library (the files are read again only when their number
    // changed, the folder moved or a rescan was asked for) and re-reads,
    // re-sorts and redraws the table. The highlight stays on its preset
    // wherever the sort puts it; the details stay.
    void refreshPresets();

    // Refreshes, highlights the row of that name (exact case) and shows and
    // loads that preset.
    void selectPresetByName (const juce::String& name);

    // The same without the load, for a preset its caller has loaded already
    // (the main bar): loading it again would apply the file a second time. A
    // name without a record empties the details.
    void showPresetByName (const juce::String& name);

    // Loads the preset of the library's record of that name and fills the
    // details from the record; a name without a record empties the details and
    // loads nothing. A preset that does not load leaves the sound, the details
    // and the highlight naming what plays, and says so in the overlay until
    // its OK, Escape, the next preset that loads or the browser's closing.
    void showPresetInfo (juce::String name);

    // SAVE (saveAsRequested false) and SAVE AS (true). SAVE re-saves only the
    // file whose sound plays, when the details name it; otherwise it opens the
    // save dialog.
    void savePreset();

    // FIND.
    void findButtonPressed();

    // The save the editor's overwrite question was about, once confirmed: the
    // file of overwritePath with the details and stars the user changed, and
    // the file's own for the rest.
    PresetStatus savePendingOverwrite();

    // The details a save to that file writes: what the user changed in the
    // fields since they showed a preset (or were emptied), and for everything
    // else what the file already holds, if any.
    PresetData detailsToSave (const juce::File& target) const;

    // The dialogs' result handlers (an empty file: cancelled).
    void saveDialogFinished (const juce::File& chosen);
    void findDialogFinished (const juce::File& directory);

    // Hooks and fields for the editor.
    std::function<void()> onClose;
    std::function<void()> onPresetLoaded;
    // A row whose preset did not load, with why and its name.
    std::function<void (PresetStatus, juce::String)> onPresetLoadFailed;
    juce::String loadedPresetName;
    std::function<void()> onOverwriteRequested;
    juce::String overwritePath;

    QuorvaneAudioProcessor& processor;
    bool saveAsRequested = false;
    juce::Image backgroundImage;
    PresetManager* presetManager;

    std::vector<PresetData> presets;
    MyListBox presetTable { presets };

    juce::TextButton closeButton { "CLOSE" }, saveButton { "SAVE" }, saveAsButton { "SAVE AS" },
        findButton { "FIND QUORVANE DIRECTORY" }, rescanButton { "RESCAN QUORVANE DIRECTORY" };

    juce::Label patchCaption { {}, "PATCH: " }, nameLabel, authorCaption { {}, "AUTHOR: " },
        ratingCaption { {}, "RATING: " }, notesCaption { {}, "NOTES: " }, typeCaption { {}, "TYPE: " };

    // Their text boxes exist only while the browser is visible.
    PresetDetailField typeField { PresetData::maximumFieldLength }, authorField { PresetData::maximumFieldLength },
        notesField { PresetData::maximumNotesLength };
    juce::Slider ratingSlider;

    juce::String infoName, infoAuthor, infoNotes, infoType;

    PresetFileDialog fileChooser { this };

    AlertWindowComponent alertOverlay;

private:
    // The record of that name in the processor's library, if listed.
    std::optional<PresetData> findRecord (const juce::String& name) const;
    void highlightRow (const juce::String& name);
    void showDetails (const PresetData& record);
    void clearDetails();
    juce::String highlightedName() const;
    // Shows the details of that name's record, or empties them; loads nothing.
    std::optional<PresetData> showRecord (const juce::String& name);
    void afterSave (PresetStatus status, const juce::String& name);
    void loadFailed (PresetStatus status, const juce::String& name);
    void dismissLoadFailure();
    bool dismissReportOnEscape (const juce::KeyPress& key);
    void reportSaveFailure (PresetStatus status, const juce::String& name);
    void followSavesElsewhere();
    void followSavedPreset (const juce::String& name);
    int currentRating() const { return (int) ratingSlider.getValue(); }

    SavePresetLookAndFeel tableLookAndFeel;
    SaveButtonWithLineLAF buttonLookAndFeel;
    StarSliderLookAndFeel starLookAndFeel;

    // What the details showed before the user touched them.
    PresetData shownDetails { {}, {}, {}, PresetData::newPresetRating, {}, {}, {} };

    // Escape reaches a report from the detail fields too, whose boxes would
    // take it as theirs.
    struct ReportEscape : juce::KeyListener
    {
        explicit ReportEscape (PresetsWindow& w) : window (w) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return window.dismissReportOnEscape (key); }
        PresetsWindow& window;
    };
    ReportEscape reportEscape { *this };

    bool followingSaves = false;
    std::function<void (juce::String)> replacedSavedHook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsWindow)
};
