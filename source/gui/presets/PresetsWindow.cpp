#include "gui/presets/PresetsWindow.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"
#include "presets/PresetFolder.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <algorithm>

namespace
{
struct Column
{
    const char* title;
    int id;
    float widthInUnits;
};

const Column columns[] { { "PATCH", 1, 36.0f }, { "TYPE", 2, 20.0f }, { "RATING", 3, 8.0f }, { "DATE", 4, 20.0f } };
} // namespace

PresetsWindow::PresetsWindow (QuorvaneAudioProcessor& processorToUse)
    : processor (processorToUse),
      presetManager (&processorToUse.mainPresetManager)
{
    presetTable.setColour (juce::ListBox::backgroundColourId, juce::Colours::white.withAlpha ((juce::uint8) 0));
    presetTable.getHeader().setColour (juce::TableHeaderComponent::backgroundColourId,
                                       Palette::accentRed.withAlpha ((juce::uint8) 0x99));
    presetTable.getHeader().setColour (juce::TableHeaderComponent::textColourId, juce::Colours::white);
    presetTable.setMultipleSelectionEnabled (true);
    auto& scrollBar = presetTable.getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::grey);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colours::lightgrey);
    presetTable.getViewport()->setScrollBarThickness (10);
    presetTable.setLookAndFeel (&tableLookAndFeel);
    addAndMakeVisible (presetTable);

    // Widths before the first layout, which sets them from the unit.
    const auto w = 6;
    for (const auto& column : columns)
        presetTable.getHeader().addColumn (column.title, column.id, (int) column.widthInUnits * w, 30, -1);
    presetTable.getHeader().setSortColumnId (1, true);

    const std::pair<juce::TextButton*, std::function<void()>> buttons[] {
        { &saveButton, [this] { saveAsRequested = false; savePreset(); } },
        { &saveAsButton, [this] { saveAsRequested = true; savePreset(); } },
        { &closeButton, [this] { if (onClose) onClose(); } },
        { &findButton, [this] { findButtonPressed(); } },
        { &rescanButton, [this]
          {
              processor.presetLibraryRescanNeeded = true;
              refreshPresets();
          } },
    };
    for (const auto& [button, click] : buttons)
    {
        button->setLookAndFeel (&buttonLookAndFeel);
        button->onClick = click;
        addAndMakeVisible (*button);
    }

    for (auto* label : { &patchCaption, &nameLabel, &typeCaption, &authorCaption, &ratingCaption, &notesCaption })
        addAndMakeVisible (*label);

    ratingSlider.setSliderStyle (juce::Slider::LinearBar);
    ratingSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 50, 25);
    ratingSlider.setPopupDisplayEnabled (true, false, this, 50);
    ratingSlider.setRange (0.0, 5.0, 1.0);
    ratingSlider.setValue (PresetData::newPresetRating, juce::dontSendNotification);
    ratingSlider.setColour (juce::Slider::trackColourId, Palette::accentRed.withAlpha ((juce::uint8) 0x99));
    ratingSlider.setLookAndFeel (&starLookAndFeel);
    addAndMakeVisible (ratingSlider);

    presetTable.onRowSelected = [this] (juce::String name, int row)
    {
        presetTable.model->selectedRow = row;
        presetTable.repaint();
        showPresetInfo (name);
    };

    refreshPresets();

    addChildComponent (alertOverlay);
}

PresetsWindow::~PresetsWindow()
{
    presetTable.setLookAndFeel (nullptr);
    ratingSlider.setLookAndFeel (nullptr);
    for (auto* button : { &saveButton, &saveAsButton, &closeButton, &findButton, &rescanButton })
        button->setLookAndFeel (nullptr);

    if (followingSaves)
    {
        const std::scoped_lock lock (processor.matrixMutex);
        presetManager->presetSavedHook = replacedSavedHook;
    }
}

//==============================================================================
void PresetsWindow::visibilityChanged()
{
    // A message belongs to the visit it was shown in: the next opening starts
    // without one.
    if (! isVisible())
        alertOverlay.setVisible (false);

    // A closed browser holds no text box: each keeps the framework polling
    // the pointer, and its caret blinks on a timer of its own. They go in
    // below the rating, as the details read, and under the overlay.
    for (auto* field : { &typeField, &authorField, &notesField })
    {
        if (isVisible())
        {
            field->open (*this, getIndexOfChildComponent (&ratingSlider));
            field->getEditor()->addKeyListener (&reportEscape);
        }
        else
        {
            field->close();
        }
    }

    // Opened with nothing shown: the details are those of the preset playing,
    // so a save from here starts from what that file holds.
    if (! isVisible() || nameLabel.getText().isNotEmpty())
        return;

    refreshPresets();
    const auto playing = processor.getPresetData().currentPresetName;
    if (const auto record = findRecord (playing))
    {
        highlightRow (playing);
        showDetails (*record);
    }
}

bool PresetsWindow::hitTest (int x, int y)
{
    return getLocalBounds().contains (x, y);
}

bool PresetsWindow::keyPressed (const juce::KeyPress& key)
{
    // The overlay takes the keys when it shows; they may have moved to the
    // table since.
    return dismissReportOnEscape (key);
}

bool PresetsWindow::dismissReportOnEscape (const juce::KeyPress& key)
{
    // A report asks nothing, so Escape only dismisses it.
    const auto message = alertOverlay.getMessage();
    if (key != juce::KeyPress::escapeKey
        || (message != AlertWindowComponent::Message::loadFailure && message != AlertWindowComponent::Message::saveFailure))
        return false;

    alertOverlay.setVisible (false);
    return true;
}

void PresetsWindow::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack);

    if (backgroundImage.isValid())
        g.drawImage (backgroundImage, getLocalBounds().toFloat());
}

void PresetsWindow::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto unit = scale.unit, fontSize = scale.unitTimes2;
    const auto W = getWidth(), H = getHeight();

    presetTable.setBounds (0, 0, W / 2, H);

    const auto gap = juce::jmin ((int) (8.0f * unit), W - W / 2);
    const auto x0 = W / 2 + gap, rightWidth = W - W / 2 - gap;

    const auto m = juce::jmin (W, H);
    alertOverlay.setBounds (W / 2 - m / 3, H / 2 - m / 6, 2 * (m / 3), m / 3);

    // SAVE, SAVE AS and CLOSE fill at most three button heights of the band.
    const auto bandHeight = juce::jmin (H, (int) ((unit + 4.0f * unit) * 3.0f));
    const auto buttonHeight = (int) (4.0f * unit);
    int y = 0;
    for (auto* button : { &saveButton, &saveAsButton, &closeButton })
    {
        const auto height = juce::jmin (bandHeight - y, buttonHeight);
        button->setBounds (x0, y, rightWidth, height);
        y += height;
    }

    juce::Grid details;
    using Track = juce::Grid::TrackInfo;
    details.templateColumns = { Track (juce::Grid::Fr (1)), Track (juce::Grid::Fr (3)) };
    for (int row = 0; row < 5; ++row)
        details.templateRows.add (Track (juce::Grid::Px (3.0f * fontSize)));
    // A field's cell is kept for its text box, which may not exist now.
    const std::pair<juce::Component*, PresetDetailField*> cells[] {
        { &patchCaption, nullptr }, { &nameLabel, nullptr }, { &typeCaption, nullptr }, { nullptr, &typeField },
        { &authorCaption, nullptr }, { nullptr, &authorField }, { &ratingCaption, nullptr }, { &ratingSlider, nullptr },
        { &notesCaption, nullptr }, { nullptr, &notesField },
    };
    for (const auto& [component, field] : cells)
        details.items.add (component != nullptr ? juce::GridItem (*component) : juce::GridItem());
    const auto gridHeight = juce::jmin (H - bandHeight, (int) (3.0f * fontSize * 5.0f));
    details.performLayout ({ x0, bandHeight, rightWidth, gridHeight });
    for (int i = 0; i < details.items.size(); ++i)
        if (auto* field = cells[i].second)
        {
            field->setBounds (details.items.getReference (i).currentBounds.getSmallestIntegerContainer());
            field->setFont (getCustomFont (juce::jmax (1.0f, fontSize), 0.1f));   // as the look sets the captions
        }

    auto rest = H - bandHeight - gridHeight;
    const auto gapBelowDetails = juce::jmin (rest, (int) (4.0f * unit * 4.0f));
    rest -= gapBelowDetails;
    const auto findHeight = juce::jmin (rest, buttonHeight);
    findButton.setBounds (x0, bandHeight + gridHeight + gapBelowDetails, rightWidth, findHeight);
    rescanButton.setBounds (x0, findButton.getBottom(), rightWidth, juce::jmin (rest - findHeight, buttonHeight));

    // The header and the rows grow and shrink with their columns (the titles
    // are drawn at the general font height, a row's text with its height), as
    // tall as a button: at the smallest size a date still reads whole.
    presetTable.setHeaderHeight (buttonHeight);
    presetTable.setRowHeight (juce::jmax (1, buttonHeight));
    for (const auto& column : columns)
        presetTable.getHeader().setColumnWidth (column.id, (int) (column.widthInUnits * unit));
    presetTable.getViewport()->setScrollBarsShown (true, false);
    presetTable.getViewport()->setScrollBarThickness ((int) (2.0f * unit));
}

//==============================================================================
void PresetsWindow::refreshPresets()
{
    const auto highlighted = highlightedName();
    processor.scanPresetLibrary();
    presets = processor.getPresetData().presetList;
    presetTable.model->sortPresets (presetTable.model->sortColumnId, presetTable.model->sortForwards);
    presetTable.model->selectedRow = -1;
    highlightRow (highlighted);
    presetTable.updateContent();
    presetTable.repaint();
}

juce::String PresetsWindow::highlightedName() const
{
    const auto row = presetTable.model->selectedRow;
    return juce::isPositiveAndBelow (row, (int) presets.size()) ? presets[(size_t) row].name : juce::String();
}

std::optional<PresetData> PresetsWindow::findRecord (const juce::String& name) const
{
    const juce::ScopedLock guard (processor.presetDataLock);
    for (const auto& record : processor.presetData.presetList)
        if (record.name == name)
            return record;
    return std::nullopt;
}

void PresetsWindow::highlightRow (const juce::String& name)
{
    const auto row = std::find_if (presets.begin(), presets.end(), [&name] (const PresetData& r) { return r.name == name; });
    if (row == presets.end())
        return;

    presetTable.model->selectedRow = (int) std::distance (presets.begin(), row);
    presetTable.repaint();
}

void PresetsWindow::selectPresetByName (const juce::String& name)
{
    refreshPresets();
    highlightRow (name);
    showPresetInfo (name);
}

void PresetsWindow::showPresetByName (const juce::String& name)
{
    refreshPresets();
    highlightRow (name);
    showRecord (name);
    dismissLoadFailure();
}

void PresetsWindow::dismissLoadFailure()
{
    // A preset loaded since: the failure no longer tells what plays.
    if (alertOverlay.getMessage() == AlertWindowComponent::Message::loadFailure)
        alertOverlay.setVisible (false);
}

void PresetsWindow::showDetails (const PresetData& record)
{
    nameLabel.setText (record.name, juce::dontSendNotification);
    authorField.setText (record.author);
    notesField.setText (record.notes);
    typeField.setText (record.type);
    ratingSlider.setValue (record.rating, juce::sendNotificationAsync);

    infoName = record.name;
    infoAuthor = record.author;
    infoType = record.type;
    infoNotes = record.notes;
    shownDetails = record;
}

void PresetsWindow::clearDetails()
{
    nameLabel.setText ({}, juce::dontSendNotification);
    authorField.setText ({});
    notesField.setText ({});
    typeField.setText ({});
    ratingSlider.setValue (PresetData::newPresetRating, juce::sendNotificationAsync);
    shownDetails = { {}, {}, {}, PresetData::newPresetRating, {}, {}, {} };
}

PresetData PresetsWindow::detailsToSave (const juce::File& target) const
{
    const auto name = PresetFileDialog::presetNameFor (target, *presetManager);
    PresetData details { name, authorField.getText(), typeField.getText(), currentRating(), notesField.getText(), {}, {} };
    // Whole: the fields show a file's texts cut to what they hold.
    const auto existing = PresetData::readFromFile (target, PresetData::Texts::whole);
    if (! existing)
        return details;

    const auto keepUnchanged = [] (auto& field, const auto& shown, const auto& stored)
    {
        if (field == shown)
            field = stored;
    };
    keepUnchanged (details.author, shownDetails.author, existing->author);
    keepUnchanged (details.type, shownDetails.type, existing->type);
    keepUnchanged (details.notes, shownDetails.notes, existing->notes);
    keepUnchanged (details.rating, shownDetails.rating, existing->rating);
    return details;
}

std::optional<PresetData> PresetsWindow::showRecord (const juce::String& name)
{
    const auto record = findRecord (name);
    if (record)
        showDetails (*record);
    else
        clearDetails();
    return record;
}

void PresetsWindow::showPresetInfo (juce::String name)
{
    const auto record = findRecord (name);
    if (! record)
    {
        clearDetails();
        return;
    }

    if (const auto status = presetManager->loadPreset (record->name); status != PresetStatus::ok)
    {
        loadFailed (status, record->name);
        return;
    }

    showDetails (*record);
    loadedPresetName = record->name;
    refreshPresets();
    dismissLoadFailure();
    if (onPresetLoaded)
        onPresetLoaded();
}

void PresetsWindow::loadFailed (PresetStatus status, const juce::String& name)
{
    // The file may have changed since the library was read: it is read again.
    // The sound is what played before, so the highlight goes back to that
    // preset (or to none) and the details stay.
    processor.presetLibraryRescanNeeded = true;
    refreshPresets();
    presetTable.model->selectedRow = -1;
    highlightRow (processor.getPresetData().currentPresetName);
    presetTable.repaint();

    alertOverlay.showLoadFailure (status, name);
    if (onPresetLoadFailed)
        onPresetLoadFailed (status, name);
}

//==============================================================================
void PresetsWindow::savePreset()
{
    refreshPresets();

    // Only the file whose sound plays, named by the details: a preset that
    // did not load, or one whose file is gone, goes through the dialog.
    const auto name = nameLabel.getText();
    const auto target = presetManager->getPlayingPresetFileNamed (name);
    infoAuthor = authorField.getText();
    infoType = typeField.getText();
    infoNotes = notesField.getText();

    if (saveAsRequested || ! target.existsAsFile())
    {
        fileChooser.launch (PresetFileDialog::saveRequest (*presetManager),
                            [browser = SafePointer<PresetsWindow> (this)] (const juce::File& chosen)
                            {
                                if (browser != nullptr)
                                    browser->saveDialogFinished (chosen);
                            });
    }
    else
    {
        // In place, in whichever folder below the library it lies.
        const auto details = detailsToSave (target);
        afterSave (presetManager->savePreset (name, details.author, details.type, details.rating, details.notes,
                                              target.getParentDirectory()),
                   name);
    }

    processor.presetLibraryRescanNeeded = true;
}

void PresetsWindow::saveDialogFinished (const juce::File& chosen)
{
    // The file goes where the dialog ended: the library's folder, a
    // sub-folder chosen or made there, or anywhere else the dialog reached.
    const auto name = PresetFileDialog::presetNameFor (chosen, *presetManager);
    const auto target = PresetFileDialog::saveTargetFor (chosen, *presetManager);

    if (target.existsAsFile())
    {
        overwritePath = target.getFullPathName();
        if (onOverwriteRequested)
            onOverwriteRequested();
    }
    else
    {
        const auto details = detailsToSave (target);
        afterSave (presetManager->savePreset (name, details.author, details.type, details.rating, details.notes,
                                              chosen.getParentDirectory()),
                   name);
    }

    processor.presetLibraryRescanNeeded = true;
    followSavesElsewhere();
}

void PresetsWindow::afterSave (PresetStatus status, const juce::String& name)
{
    processor.presetLibraryRescanNeeded = true;
    refreshPresets();

    // A failed write leaves the sound, the name and the details as they are
    // (loading the file of that name would replace what was not saved) and
    // says why. A cancelled dialog (no name) shows no preset.
    if (status == PresetStatus::ok || status == PresetStatus::emptyName)
        selectPresetByName (name);
    else
        reportSaveFailure (status, name);
}

PresetStatus PresetsWindow::savePendingOverwrite()
{
    const auto target = PresetFileDialog::pendingTarget (overwritePath, *presetManager);
    const auto name = PresetFileDialog::presetNameFor (target, *presetManager);
    const auto details = detailsToSave (target);
    const auto status = presetManager->savePreset (name, details.author, details.type, details.rating, details.notes,
                                                   target.getParentDirectory());
    if (status != PresetStatus::ok && status != PresetStatus::emptyName)
        reportSaveFailure (status, name);
    return status;
}

void PresetsWindow::reportSaveFailure (PresetStatus status, const juce::String& name)
{
    alertOverlay.showSaveFailure (status, name);
}

void PresetsWindow::followSavesElsewhere()
{
    if (followingSaves)
        return;
    followingSaves = true;

    // The manager calls the hook on the saving thread: the notice crosses to
    // the message thread and finds the browser there, if it still exists.
    const std::scoped_lock lock (processor.matrixMutex);
    replacedSavedHook = presetManager->presetSavedHook;
    presetManager->presetSavedHook = [previous = replacedSavedHook, browser = SafePointer<PresetsWindow> (this)] (juce::String name)
    {
        if (previous)
            previous (name);

        juce::MessageManager::callAsync ([browser, name]
        {
            if (browser != nullptr)
                browser->followSavedPreset (name);
        });
    };
}

void PresetsWindow::followSavedPreset (const juce::String& name)
{
    processor.presetLibraryRescanNeeded = true;
    refreshPresets();
    highlightRow (name);

    // The saved sound is the one playing: it is shown, not loaded again.
    if (const auto record = findRecord (name))
        showDetails (*record);
}

//==============================================================================
void PresetsWindow::findButtonPressed()
{
    fileChooser.launch (PresetFileDialog::findRequest (processor.presetLibrary.getPresetsRoot(), presetManager->fileExtension),
                        [browser = SafePointer<PresetsWindow> (this)] (const juce::File& directory)
                        {
                            if (browser != nullptr)
                                browser->findDialogFinished (directory);
                        });
}

void PresetsWindow::findDialogFinished (const juce::File& directory)
{
    if (directory == juce::File())
        return;

    // The location setter makes "Presets"/"Main" and "Presets"/"Voice
    // Variations" below the folder, or refuses it and nothing moves.
    const auto accepted = processor.setPresetsLocation (directory) == PresetStatus::ok
                       && presetManager->setPresetFolder (PresetFolder::mainFolder (directory)) == PresetStatus::ok;
    if (accepted)
        presetManager->callListChangedHook();

    alertOverlay.mode = 1;
    alertOverlay.showDirectoryReport (directory, accepted);

    refreshPresets();
}
