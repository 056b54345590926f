#pragma once

#include "gui/presets/NavigationButtonLAF.h"
#include "gui/presets/PresetFileDialog.h"
#include "gui/presets/PresetListComponentLAF.h"
#include "presets/PresetData.h"
#include "presets/PresetManager.h"
#include "gui/presets/SaveButtonLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The preset bar: a strip that lists the presets of one PresetManager in a
// drop-down list, loads the preset the user picks, steps through the list
// with two arrows, and offers a button that saves the sound and one that opens
// a preset. One class serves both kinds of preset; after construction the
// owner picks the variant with three flags:
// - main bar: list, arrows, "SAVE" (re-save the preset shown) and "PATCHES"
//   (handed to the owner, which opens the preset browser);
// - voice-variation bar (isVariation): list, arrows, "SAVE VAR" (save dialog)
//   and "OPEN VAR" (open dialog);
// - list-only bar (showButtons false): the list alone over the whole strip.
//
// The bar shows one message of its own, "NOT LOADED", when a preset chosen
// in it did not load; it names what plays all the same. Everything else it
// reports through the callbacks its owner installs, and the owner asks before
// a file is saved over, opens the browser and keeps the other preset views in
// step. SAVE re-saves only the file whose sound plays, under the name shown;
// without one it opens the save dialog. It follows presets saved or
// chosen elsewhere only when told (refreshPresetList, its manager's
// listChangedHook, an owner setting presetBox's text); it does not poll.
// Component work on the message thread only; a list change reported on
// another thread is handed over to it.
class PresetComponent : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
{
public:
    explicit PresetComponent (PresetManager& manager);
    ~PresetComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // Refills the list from the manager and selects the manager's current
    // preset (exact case) or nothing, without notification: never loads. A
    // note of a preset that did not load goes: the list names what plays.
    // The arrows stay where they stand.
    void refreshPresetList();

    // Shows the note that a preset did not load (its owner's view tried it:
    // the browser), until the list is refreshed or the bar loads a preset.
    // Bars without buttons have no room for it.
    void showLoadFailure();
    bool isShowingLoadFailure() const { return loadFailureNote.isVisible(); }

    // Opens the save dialog.
    void saveAs();

    // The save the owner's overwrite question was about, once confirmed: the
    // file of overwritePath (where the save dialog ended) with the details it
    // already holds (the bar edits none), or this bar's author, type, rating
    // and notes when it holds none.
    PresetStatus savePendingOverwrite();

    // The save dialog's and the open dialog's result handlers (an empty file:
    // cancelled).
    void saveDialogFinished (const juce::File& chosen);
    void openDialogFinished (const juce::File& chosen);

    // Set by the owner after construction, before the bar is shown.
    std::function<void()> onPatchesClicked;          // PATCHES, when patchesOpensBrowser
    std::function<void()> onPresetSaved;             // after SAVE re-saved the preset shown
    std::function<void (juce::String)> onPresetSelected;   // after a choice in the list loaded it
    // A preset chosen in the list (an arrow's step included) or picked in the
    // open dialog that did not load, with why and its name: the bar names what
    // plays again and says so.
    std::function<void (PresetStatus, juce::String)> onLoadFailed;
    std::function<void (juce::String)> onPresetOpened;     // after the open dialog loaded a preset
    bool patchesOpensBrowser = false;
    bool showButtons = true;
    bool isVariation = false;
    std::function<void()> onOverwriteRequested;      // a save dialog chose an existing file
    // A save that wrote nothing, with why and the name it was asked for; the
    // bar keeps its selection and its list.
    std::function<void (PresetStatus, juce::String)> onSaveFailed;

    PresetManager& presetManager;

    juce::DrawableButton leftButton { "left_button", juce::DrawableButton::ImageStretched };
    juce::DrawableButton rightButton { "right_button", juce::DrawableButton::ImageStretched };

    // The metadata every save from this bar sends: that of the last preset
    // SAVE re-saved (rating 5 and empty texts before).
    int rating = PresetData::newPresetRating;
    juce::String notes, author, type;

    juce::String presetName;     // the name SAVE re-saved last
    juce::String overwritePath;  // the existing file a save dialog's choice would replace

    // "NOT LOADED", between the buttons, in the accent red.
    juce::Label loadFailureNote { {}, "NOT LOADED" };

    juce::TextButton saveButton { "SAVE" };
    juce::TextButton saveAsButton { "SAVE AS" };
    juce::TextButton patchesButton { "PATCHES" };

    // The list; owners show a name by setting its text with
    // juce::sendNotificationAsync (an item not yet selected is then loaded).
    juce::ComboBox presetBox;

    // The dialog shown last.
    PresetFileDialog fileChooser { this };

    const juce::Image& getBackgroundCache() const noexcept { return backgroundCache; }

private:
    void saveShownPreset();
    void loadFailed (PresetStatus status, const juce::String& name);
    void reportFailure (PresetStatus status, const juce::String& name);
    void stepSelection (int delta);
    void updateBackgroundCache();

    SaveButtonLAF saveButtonLAF;
    NavigationButtonLAF navigationButtonLAF;
    PresetListComponentLAF presetListLAF;

    juce::Image backgroundCache;
    float backgroundCacheUnit = 0.0f;

    // Where the arrows stand when it is not the selection: on a preset they
    // stepped onto that did not load, which the list no longer selects
    // (stepping from what plays would only try it again). They stand there
    // through refreshes of the list (a save among them) for as long as what
    // plays is what played then. Its list position and name (0 and empty:
    // the selection), and the name of what played.
    int failedStepId = 0;
    juce::String failedStepName, playingAtFailedStep;
    int stepOrigin() const;

    struct ListChangedCall;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetComponent)
};
