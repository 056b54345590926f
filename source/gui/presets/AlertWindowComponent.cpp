#include "gui/presets/AlertWindowComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

namespace
{
const juce::String refusedDirectoryTitle ("PRESET DIRECTORY NOT USABLE");
}

AlertWindowComponent::AlertWindowComponent()
{
    for (auto* label : { &fileExistsLabel, &saveOverLabel, &directoryTitleLabel, &directoryPathLabel })
    {
        addChildComponent (*label);
        label->setColour (juce::Label::textColourId, Palette::white);
        label->setJustificationType (juce::Justification::centred);
    }

    cancelButton.setLookAndFeel (&buttonLookAndFeel);
    okButton.setLookAndFeel (&buttonLookAndFeel);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);

    cancelButton.onClick = [this] { dismiss(); };
    okButton.onClick = [this]
    {
        // A report asked nothing: its OK only dismisses it.
        const auto asked = shown == Message::overwriteQuestion || shown == Message::directoryReport;
        setVisible (false);
        if (asked && onConfirm)
            onConfirm (mode);
    };

    // Escape reaches it while it is shown.
    setWantsKeyboardFocus (true);
}

AlertWindowComponent::~AlertWindowComponent()
{
    cancelButton.setLookAndFeel (nullptr);
    okButton.setLookAndFeel (nullptr);
}

void AlertWindowComponent::paint (juce::Graphics& g)
{
    g.fillAll (Palette::nearBlack);
}

void AlertWindowComponent::resized()
{
    const auto scale = EditorContext::scaleOf (*this);
    const auto unit = scale.unit, fontSize = scale.unitTimes2;
    const auto W = getWidth(), H = getHeight();
    const auto t = (int) unit;
    const auto w = juce::jmax (W - 2 * t, 0), h = juce::jmax (H - 2 * t, 0);
    const auto lineHeight = juce::jmax ((int) (2.0f * fontSize), 0);
    const auto lowerTop = h / 2 + t;
    const auto upperTop = (int) ((float) lowerTop - 2.0f * fontSize);

    // The two messages share the same two lines. Each label is as wide as
    // its text in the typeface, letter spacing and margins it is drawn with
    // at the font height of the buttons beside it, so it is not set smaller
    // than they are.
    const std::pair<juce::Label*, int> lines[] { { &fileExistsLabel, upperTop }, { &directoryTitleLabel, upperTop },
                                                 { &saveOverLabel, lowerTop }, { &directoryPathLabel, lowerTop } };
    const auto font = getCustomFont (fontSize, 0.1f);
    for (const auto& [label, top] : lines)
    {
        const auto textWidth = (int) std::ceil (font.getStringWidthFloat (label->getText()))
                               + embeddedLabelBorder (*label, fontSize).getLeftAndRight();
        label->setBounds ((w - textWidth) / 2, top, juce::jmax (textWidth, 0), lineHeight);
    }

    // A report that asks nothing has its OK alone, in the middle.
    const auto buttonHeight = (int) (8.0f * unit);
    cancelButton.setBounds (0, H - buttonHeight, W / 2, buttonHeight);
    okButton.setBounds (cancelButton.isVisible() ? W / 2 : W / 4, H - buttonHeight, W / 2, buttonHeight);
}

void AlertWindowComponent::showOverwriteQuestion (int askerMode)
{
    mode = askerMode;
    showMessage (Message::overwriteQuestion);

    // Over whatever else its parent shows (the voice-variance window, the
    // browser, the window's resize corner), with the rest dimmed and out of
    // reach until it is answered.
    if (auto* parent = getParentComponent())
    {
        setAlwaysOnTop (true);
        toFront (false);
        backdrop.reset();
        backdrop = std::make_unique<FileDialogBackdrop> (*parent, *this);
    }
    enterModalState (true, nullptr, false);
}

bool AlertWindowComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    dismiss();
    return true;
}

void AlertWindowComponent::visibilityChanged()
{
    // However it is hidden (a button, Escape, its owner), nothing stays dimmed
    // or out of reach behind it.
    if (isVisible())
        return;

    backdrop.reset();
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void AlertWindowComponent::inputAttemptWhenModal()
{
    // A press on the dimmed editor while the question waits: it stays as it
    // is, without the framework's alert sound.
}

void AlertWindowComponent::dismiss()
{
    setVisible (false);
}

void AlertWindowComponent::showDirectoryReport (const juce::File& directory, bool accepted)
{
    directoryPathLabel.setText (directory.getFullPathName(), juce::dontSendNotification);
    directoryTitleLabel.setText (accepted ? "PRESET DIRECTORY" : refusedDirectoryTitle, juce::dontSendNotification);
    showMessage (Message::directoryReport);
}

void AlertWindowComponent::showSaveFailure (const juce::String& reason)
{
    showFailure (Message::saveFailure, "PRESET NOT SAVED", reason);
}

void AlertWindowComponent::showLoadFailure (const juce::String& reason)
{
    showFailure (Message::loadFailure, "PRESET NOT LOADED", reason);
}

void AlertWindowComponent::showFailure (Message failure, const juce::String& title, const juce::String& reason)
{
    directoryTitleLabel.setText (title, juce::dontSendNotification);
    directoryPathLabel.setText (reason, juce::dontSendNotification);
    showMessage (failure);

    // Not modal: the views beside it go on working. It takes the keys, so
    // that Escape reaches it wherever they were.
    if (isShowing())
        grabKeyboardFocus();
}

void AlertWindowComponent::showMessage (Message message)
{
    shown = message;
    const auto overwriteQuestion = message == Message::overwriteQuestion;
    fileExistsLabel.setVisible (overwriteQuestion);
    saveOverLabel.setVisible (overwriteQuestion);
    directoryTitleLabel.setVisible (! overwriteQuestion);
    directoryPathLabel.setVisible (! overwriteQuestion);
    cancelButton.setVisible (message == Message::overwriteQuestion || message == Message::directoryReport);
    resized();
    setVisible (true);
}
