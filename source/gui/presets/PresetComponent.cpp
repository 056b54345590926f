#include "gui/presets/PresetComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"
#include "presets/PresetData.h"

// What the bar puts into its manager's listChangedHook. The processor calls
// the hook on the host's thread during a state restore, so the refresh is
// handed to the message thread.
struct PresetComponent::ListChangedCall
{
    juce::Component::SafePointer<PresetComponent> bar;

    void operator()() const
    {
        const auto refresh = [bar = bar]
        {
            if (auto* component = bar.getComponent())
                component->refreshPresetList();
        };

        if (juce::MessageManager::existsAndIsCurrentThread())
            refresh();
        else
            juce::MessageManager::callAsync (refresh);
    }
};

namespace
{
// A closed 10 × 10 triangle in white through three points (in units of the
// arrow's own size), the only image of an arrow button in every state.
std::unique_ptr<juce::Drawable> createArrow (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    juce::Path triangle;
    triangle.addTriangle (a, b, c);

    auto arrow = std::make_unique<juce::DrawablePath>();
    arrow->setPath (triangle);
    arrow->setFill (juce::Colours::white);
    return arrow;
}

// The text of the shown preset without the trailing " *" that marks it as
// changed (only that one: "Lead * 2" is a name of its own).
juce::String withoutChangedMark (const juce::String& text)
{
    return text.endsWith (" *") ? text.dropLastCharacters (2) : text;
}
} // namespace

PresetComponent::PresetComponent (PresetManager& manager)
    : presetManager (manager)
{
    for (auto* button : { &patchesButton, &saveButton, &saveAsButton })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (*button);
        button->addListener (this);
        button->setLookAndFeel (&saveButtonLAF);
    }

    presetBox.setLookAndFeel (&presetListLAF);
    presetBox.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetBox.setTextWhenNothingSelected ("NO PRESET SELECTED");
    addAndMakeVisible (presetBox);
    presetBox.addListener (this);

    leftButton.setImages (createArrow ({ 10.0f, 0.0f }, { 0.0f, 5.0f }, { 10.0f, 10.0f }).get());
    rightButton.setImages (createArrow ({ 0.0f, 0.0f }, { 10.0f, 5.0f }, { 0.0f, 10.0f }).get());
    leftButton.setButtonText ("LEFT");
    rightButton.setButtonText ("Right");
    for (auto* arrow : { &leftButton, &rightButton })
    {
        addAndMakeVisible (*arrow);
        arrow->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        arrow->setLookAndFeel (&navigationButtonLAF);
        arrow->addListener (this);
    }

    loadFailureNote.setColour (juce::Label::textColourId, Palette::accentRed);
    loadFailureNote.setColour (juce::Label::outlineColourId, Palette::accentRed.withAlpha (0.6f));
    loadFailureNote.setJustificationType (juce::Justification::centred);
    // Sides clear of the frame (the look keeps them to the font's scale).
    loadFailureNote.setBorderSize ({ 0, 5, 0, 5 });
    loadFailureNote.setInterceptsMouseClicks (false, false);
    addChildComponent (loadFailureNote);

    refreshPresetList();

    // A manager holds one such hook: of several bars on it, the last built
    // gets the refreshes.
    presetManager.setListChangedHook (this, ListChangedCall { this });
}

PresetComponent::~PresetComponent()
{
    presetManager.removeListChangedHook (this);

    presetBox.removeListener (this);
    leftButton.removeListener (this);
    rightButton.removeListener (this);

    for (juce::Component* child : { (juce::Component*) &presetBox, (juce::Component*) &saveButton, (juce::Component*) &saveAsButton,
                                    (juce::Component*) &patchesButton, (juce::Component*) &leftButton, (juce::Component*) &rightButton })
        child->setLookAndFeel (nullptr);
}

//==============================================================================
void PresetComponent::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto unit = scale.unit;
    const auto W = getWidth(), H = getHeight();
    const auto halfHeight = (int) ((float) H * 0.5f);

    if (showButtons)
    {
        const auto side = (float) halfHeight * 0.5f;
        const auto listLeft = (int) (3.0f * unit + 2.0f * side);
        const auto arrowTop = (int) (((float) halfHeight - side) * 0.5f);
        leftButton.setBounds ((int) ((float) listLeft - 2.0f * unit - 2.0f * side), arrowTop, (int) side, (int) side);
        rightButton.setBounds ((int) ((float) listLeft - unit - side), arrowTop, (int) side, (int) side);
        presetBox.setBounds (listLeft, 0, (int) ((float) W - 3.0f * unit - 2.0f * side), halfHeight);
    }
    else
    {
        leftButton.setBounds ({});
        rightButton.setBounds ({});
        presetBox.setBounds (0, 0, W, H);
    }

    presetBox.setTextWhenNothingSelected (isVariation ? "VAR PRESET" : "PRESET");

    // Buttons left without bounds cannot be reached.
    saveButton.setBounds ({});
    saveAsButton.setBounds ({});
    patchesButton.setBounds ({});
    loadFailureNote.setBounds ({});

    if (showButtons)
    {
        if (isVariation)
        {
            saveAsButton.setButtonText ("SAVE VAR");
            patchesButton.setButtonText ("OPEN VAR");
            saveAsButton.setBounds (0, halfHeight, juce::jmax (0, (int) (10.0f * unit)), halfHeight);
            patchesButton.setBounds ((int) ((float) W - 10.0f * unit), halfHeight, (int) (10.0f * unit), halfHeight);
        }
        else
        {
            saveButton.setBounds (0, halfHeight, juce::jmax (0, (int) (5.0f * unit)), halfHeight);
            patchesButton.setBounds ((int) ((float) W - 8.0f * unit), halfHeight, (int) (8.0f * unit), halfHeight);
        }

        // The note takes what the two buttons leave of the lower half, at
        // their text's height, framed and clear of them so that it reads as
        // a state of the bar and not as one more button.
        const auto left = juce::jmax (saveButton.getRight(), saveAsButton.getRight());
        const auto gap = (int) (0.5f * unit);
        const auto inset = halfHeight / 8;
        loadFailureNote.setBounds (left + gap, halfHeight + inset, juce::jmax (0, patchesButton.getX() - left - 2 * gap),
                                   juce::jmax (0, halfHeight - 2 * inset));
        loadFailureNote.setFont (juce::Font (scale.unitTimes2));
    }

    presetListLAF.fontSize = scale.unitTimes2;
    presetBox.resized();
    presetBox.repaint();
}

void PresetComponent::paint (juce::Graphics& g)
{
    if (backgroundCache.isNull() || backgroundCache.getBounds() != getLocalBounds() || backgroundCacheUnit != EditorContext::scaleOf (*this).unit)
        updateBackgroundCache();

    if (backgroundCache.isValid())
        g.drawImageAt (backgroundCache, 0, 0);
}

void PresetComponent::updateBackgroundCache()
{
    const auto unit = EditorContext::scaleOf (*this).unit;
    const auto W = getWidth(), H = getHeight();
    backgroundCacheUnit = unit;

    if (W <= 0 || H <= 0)
    {
        backgroundCache = {};
        return;
    }

    // Each line ends as opaque as two layers of the grey at 0x33, as the bar
    // has always looked: the stripes are drawn once and laid down twice.
    juce::Image layer (juce::Image::ARGB, W, H, true);
    if (unit > 0.0f)
    {
        juce::Graphics g (layer);
        g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));

        const auto stripedHeight = (float) (showButtons ? (int) ((float) H * 0.5f) : H);
        for (int i = 0; (float) i * unit < stripedHeight; ++i)
            g.drawLine (0.0f, (float) i * unit, (float) W, (float) i * unit, 0.25f * unit);
    }

    backgroundCache = juce::Image (juce::Image::ARGB, W, H, true);
    juce::Graphics g (backgroundCache);
    g.drawImageAt (layer, 0, 0);
    g.drawImageAt (layer, 0, 0);
}

//==============================================================================
void PresetComponent::refreshPresetList()
{
    const auto names = presetManager.getPresetNames();
    const auto current = presetManager.getPresetName();

    presetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 1);

    presetBox.setSelectedId (names.indexOf (current) + 1, juce::dontSendNotification);
    loadFailureNote.setVisible (false);
}

void PresetComponent::showLoadFailure()
{
    loadFailureNote.setVisible (showButtons);
}

void PresetComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetBox)
        return;

    const auto selectedId = presetBox.getSelectedId();
    const auto text = selectedId != 0 ? presetBox.getItemText (presetBox.indexOfItemId (selectedId)) : juce::String();
    if (text.isEmpty())
        return;

    if (const auto status = presetManager.loadPreset (text); status != PresetStatus::ok)
    {
        loadFailed (status, text);
        return;
    }

    failedStepId = 0;
    failedStepName = {};
    loadFailureNote.setVisible (false);
    if (onPresetSelected)
        onPresetSelected (text);
}

void PresetComponent::loadFailed (PresetStatus status, const juce::String& name)
{
    // The sound did not change, so neither does the name shown: a SAVE must
    // never take the name of a file whose sound is not the one playing. The
    // arrows go on from the preset that failed.
    const auto failedId = presetBox.getSelectedId();
    const auto playing = presetManager.getPresetName();
    refreshPresetList();
    if (presetBox.getSelectedId() == 0 && playing.isNotEmpty())
        presetBox.setText (playing, juce::dontSendNotification);

    failedStepId = failedId;
    failedStepName = name;
    playingAtFailedStep = playing;
    showLoadFailure();
    if (onLoadFailed)
        onLoadFailed (status, name);
}

void PresetComponent::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        saveShownPreset();
    else if (button == &saveAsButton)
        saveAs();
    else if (button == &patchesButton)
    {
        if (patchesOpensBrowser)
        {
            if (onPatchesClicked)
                onPatchesClicked();
        }
        else
        {
            fileChooser.launch (PresetFileDialog::openRequest (presetManager),
                                [bar = SafePointer<PresetComponent> (this)] (const juce::File& chosen)
                                {
                                    if (bar != nullptr)
                                        bar->openDialogFinished (chosen);
                                });
        }
    }
    else if (button == &leftButton)
        stepSelection (-1);
    else if (button == &rightButton)
        stepSelection (1);
}

void PresetComponent::stepSelection (int delta)
{
    // No wrap-around; with nothing selected (id 0) only the right arrow moves,
    // to the first preset.
    const auto origin = stepOrigin();
    const auto id = (origin != 0 ? origin : presetBox.getSelectedId()) + delta;
    if (id < 1 || id > presetBox.getNumItems())
        return;

    // Back from a preset that did not load onto the one selected: the list
    // does not change, so the step loads it here.
    if (id == presetBox.getSelectedId())
        comboBoxChanged (&presetBox);
    else
        presetBox.setSelectedId (id, juce::sendNotificationAsync);
}

int PresetComponent::stepOrigin() const
{
    if (failedStepName.isEmpty() || presetManager.getPresetName() != playingAtFailedStep)
        return 0;

    // The list may have been refilled since: the same place while it holds
    // the same name (a name may be listed twice), else wherever it went.
    const auto textOf = [this] (int id) { return presetBox.getItemText (presetBox.indexOfItemId (id)); };
    if (textOf (failedStepId) == failedStepName)
        return failedStepId;
    for (int i = 0; i < presetBox.getNumItems(); ++i)
        if (presetBox.getItemText (i) == failedStepName)
            return presetBox.getItemId (i);
    return 0;
}

void PresetComponent::saveShownPreset()
{
    // Only the file whose sound plays, and only under the name shown: a name
    // whose file did not load, is gone or is not what plays opens the dialog.
    const auto name = withoutChangedMark (presetBox.getText());
    const auto file = presetManager.getPlayingPresetFileNamed (name);

    if (file == juce::File())
    {
        saveAs();
        return;
    }

    // The file's own patch information travels with the re-save, whole (a
    // file without it leaves what the bar holds).
    presetName = name;
    if (const auto record = PresetData::readFromFile (file, PresetData::Texts::whole))
    {
        author = record->author;
        type = record->type;
        notes = record->notes;
        rating = record->rating;
    }

    // In place, in whichever folder below the preset folder it lies.
    const auto status = presetManager.savePreset (presetName, author, type, rating, notes, file.getParentDirectory());
    refreshPresetList();

    // A failed write is no save: the owner's "SAVED" must not follow it.
    if (status != PresetStatus::ok)
        reportFailure (status, presetName);
    else if (onPresetSaved)
        onPresetSaved();
}

void PresetComponent::saveAs()
{
    fileChooser.launch (PresetFileDialog::saveRequest (presetManager),
                        [bar = SafePointer<PresetComponent> (this)] (const juce::File& chosen)
                        {
                            if (bar != nullptr)
                                bar->saveDialogFinished (chosen);
                        });
}

void PresetComponent::saveDialogFinished (const juce::File& chosen)
{
    // The file goes where the dialog ended: the preset folder, a sub-folder
    // chosen or made there (the list and OPEN VAR find it below the folder),
    // or anywhere else the dialog reached.
    const auto name = PresetFileDialog::presetNameFor (chosen, presetManager);
    const auto target = PresetFileDialog::saveTargetFor (chosen, presetManager);

    if (target.existsAsFile())
    {
        overwritePath = target.getFullPathName();
        if (onOverwriteRequested)
            onOverwriteRequested();
        return;
    }

    reportFailure (presetManager.savePreset (name, author, type, rating, notes, chosen.getParentDirectory()), name);
    refreshPresetList();
}

PresetStatus PresetComponent::savePendingOverwrite()
{
    // The bar edits no details: the file being replaced keeps its own.
    const auto target = PresetFileDialog::pendingTarget (overwritePath, presetManager);
    const auto name = PresetFileDialog::presetNameFor (target, presetManager);
    PresetData details { name, author, type, rating, notes, {}, {} };
    if (const auto existing = PresetData::readFromFile (target, PresetData::Texts::whole))
        details = *existing;

    const auto status = presetManager.savePreset (name, details.author, details.type, details.rating, details.notes,
                                                  target.getParentDirectory());
    reportFailure (status, name);
    return status;
}

void PresetComponent::reportFailure (PresetStatus status, const juce::String& name)
{
    // A cancelled dialog asks for no name and is no failure.
    if (status != PresetStatus::ok && status != PresetStatus::emptyName && onSaveFailed)
        onSaveFailed (status, name);
}

void PresetComponent::openDialogFinished (const juce::File& chosen)
{
    // The file picked itself: another of the same name elsewhere below the
    // folder is not the one the user chose.
    const auto name = PresetFileDialog::presetNameFor (chosen, presetManager);
    const auto status = presetManager.loadPresetFile (chosen);
    refreshPresetList();

    // A cancelled dialog chose nothing; a file that did not load is said so.
    if (status != PresetStatus::ok && status != PresetStatus::emptyName)
    {
        showLoadFailure();
        if (onLoadFailed)
            onLoadFailed (status, name);
        return;
    }

    if (onPresetOpened)
        onPresetOpened (name);
}
