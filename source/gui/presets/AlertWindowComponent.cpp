#include "gui/presets/AlertWindowComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

namespace
{
const juce::String refusedDirectoryTitle ("PRESET DIRECTORY NOT USABLE");

// The most lines a report's reason takes under its title.
constexpr int reasonLinesAtMost = 3;

// A report's sentence set into as few lines no wider than width (measured in
// the font, with the label's side margins) as hold it, at most
// reasonLinesAtMost, broken at spaces and as even as they can be. Where those
// cannot hold it, the preset's name gives up characters from its middle to
// an ellipsis (its start and its end stay: presets often differ only at the
// end of their names) until they do. The sentence itself is never cut.
juce::StringArray reasonLinesWithin (PresetStatus status, const juce::String& name, const juce::Font& font, int sideMargins,
                                     int width)
{
    const auto widthOf = [&] (const juce::String& line)
    {
        return (int) std::ceil (font.getStringWidthFloat (line)) + sideMargins;
    };
    // Each line filled with as many words as fit within the width; none when
    // a word alone is wider.
    const auto filled = [&] (const juce::StringArray& words, int within)
    {
        juce::StringArray lines;
        for (const auto& word : words)
        {
            if (lines.isEmpty() || widthOf (lines[lines.size() - 1] + " " + word) > within)
            {
                if (widthOf (word) > within)
                    return juce::StringArray();
                lines.add (word);
            }
            else
                lines.set (lines.size() - 1, lines[lines.size() - 1] + " " + word);
        }
        return lines;
    };
    const auto linesOf = [&] (const juce::String& sentence)
    {
        const auto words = juce::StringArray::fromTokens (sentence, " ", "");
        const auto fewest = filled (words, width).size();
        if (fewest == 0 || fewest > reasonLinesAtMost)
            return juce::StringArray();
        // The narrowest width that still holds them in as few lines: as even as they get.
        int narrow = 0, wide = width;
        while (wide - narrow > 1)
        {
            const auto middle = (narrow + wide) / 2;
            if (const auto count = filled (words, middle).size(); count > 0 && count <= fewest)
                wide = middle;
            else
                narrow = middle;
        }
        return filled (words, wide);
    };
    const auto withName = [status, &name] (int kept)
    {
        if (kept >= name.length())
            return describePresetStatus (status, name);
        const auto end = kept / 2;
        return describePresetStatus (status, name.substring (0, kept - end) + juce::String::charToString (0x2026)
                                                 + name.substring (name.length() - end));
    };

    for (int kept = name.length(); kept >= 0; --kept)
        if (auto lines = linesOf (withName (kept)); ! lines.isEmpty())
            return lines;
    // A panel too small for any such sentence: as short as it gets.
    return { withName (0) };
}
} // namespace

AlertWindowComponent::AlertWindowComponent()
{
    for (auto* label : { &fileExistsLabel, &saveOverLabel, &directoryTitleLabel, &directoryPathLabel, &reasonEndLabels[0],
                         &reasonEndLabels[1] })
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

    // A report's reason fills the second line, and more below it where it
    // needs them: the lines then move up, so they stay about the middle,
    // and clear of the buttons.
    const auto font = getCustomFont (fontSize, 0.1f);
    const auto failure = shown == Message::saveFailure || shown == Message::loadFailure;
    if (failure)
    {
        const auto reason = reasonLinesWithin (failureStatus, failureName, font,
                                               embeddedLabelBorder (directoryPathLabel, fontSize).getLeftAndRight(), w);
        directoryPathLabel.setText (reason[0], juce::dontSendNotification);
        for (int i = 0; i < (int) reasonEndLabels.size(); ++i)
            reasonEndLabels[(size_t) i].setText (reason[i + 1], juce::dontSendNotification);
    }
    int reasonLines = 1;
    for (auto& label : reasonEndLabels)
    {
        label.setVisible (failure && label.getText().isNotEmpty());
        reasonLines += label.isVisible() ? 1 : 0;
    }
    const auto buttonHeight = (int) (8.0f * unit);
    const auto up = juce::jlimit (0, juce::jmax (0, upperTop - t), juce::jmax ((reasonLines - 1) * lineHeight / 2,
                                                                              lowerTop + reasonLines * lineHeight - (H - buttonHeight)));

    // The messages share the same lines. Each label is as wide as its text
    // in the typeface, letter spacing and margins it is drawn with at the
    // font height of the buttons beside it, so it is not set smaller than
    // they are.
    const std::pair<juce::Label*, int> lines[] { { &fileExistsLabel, upperTop }, { &directoryTitleLabel, upperTop - up },
                                                 { &saveOverLabel, lowerTop }, { &directoryPathLabel, lowerTop - up },
                                                 { &reasonEndLabels[0], lowerTop - up + lineHeight },
                                                 { &reasonEndLabels[1], lowerTop - up + 2 * lineHeight } };
    for (const auto& [label, top] : lines)
    {
        const auto textWidth = (int) std::ceil (font.getStringWidthFloat (label->getText()))
                               + embeddedLabelBorder (*label, fontSize).getLeftAndRight();
        label->setBounds ((w - textWidth) / 2, top, juce::jmax (textWidth, 0), lineHeight);
    }

    // A report that asks nothing has its OK alone, in the middle.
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

void AlertWindowComponent::showSaveFailure (PresetStatus status, const juce::String& name)
{
    showFailure (Message::saveFailure, "PRESET NOT SAVED", status, name);
}

void AlertWindowComponent::showLoadFailure (PresetStatus status, const juce::String& name)
{
    showFailure (Message::loadFailure, "PRESET NOT LOADED", status, name);
}

void AlertWindowComponent::showFailure (Message failure, const juce::String& title, PresetStatus status,
                                        const juce::String& name)
{
    directoryTitleLabel.setText (title, juce::dontSendNotification);
    failureStatus = status;
    failureName = name;
    // (the sentence itself is set as wide as the panel allows, in resized)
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
