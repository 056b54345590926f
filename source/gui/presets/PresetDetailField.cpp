/*
 * Text moves between the stored string and a box that may not exist: opening fills the box,
 * closing copies typed text back. Bounds and font are stored too, so setters work in either state.
 */
#include "gui/presets/PresetDetailField.h"

PresetDetailField::PresetDetailField (int maximumLengthToUse)
    : maximumLength (juce::jlimit (0, longestBoxText, maximumLengthToUse))
{
}

PresetDetailField::~PresetDetailField() = default;

void PresetDetailField::open (juce::Component& parent, int zOrder)
{
    if (editor != nullptr)
        return;

    editor = std::make_unique<juce::TextEditor>();
    editor->setInputRestrictions (maximumLength);
    editor->setMultiLine (false);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // On the caption's line, in the middle of the box.
    editor->setJustification (juce::Justification::centredLeft);
    if (font.has_value())
        editor->setFont (*font);
    fillBox();
    editor->setBounds (bounds);
    parent.addAndMakeVisible (*editor, zOrder);
}

void PresetDetailField::close()
{
    if (editor == nullptr)
        return;

    // Must precede the reset, because getText reads the box while it exists.
    text = getText();
    editor.reset();
}

bool PresetDetailField::boxWasTypedIn() const
{
    // Typing that ends at the original content counts as no edit.
    return editor != nullptr && ! readOnly && editor->getText() != boxText;
}

juce::String PresetDetailField::getText() const
{
    return boxWasTypedIn() ? editor->getText() : text;
}

void PresetDetailField::setText (const juce::String& newText)
{
    text = newText;
    // With a maximum of 100, 99 characters stay editable and 100 lock the box.
    readOnly = newText.length() >= maximumLength;
    fillBox();
}

void PresetDetailField::fillBox()
{
    if (editor == nullptr)
        return;

    editor->setReadOnly (readOnly);
    editor->setText (readOnly ? text.substring (0, shownBeginning) : text, false);
    // The beginning shows, however long the text.
    editor->moveCaretToTop (false);
    // Read back from the box, so any change it makes to the text itself isn't taken for typing.
    boxText = editor->getText();
}

void PresetDetailField::setBounds (juce::Rectangle<int> newBounds)
{
    bounds = newBounds;
    if (editor != nullptr)
        editor->setBounds (newBounds);
}

void PresetDetailField::setFont (const juce::Font& newFont)
{
    font = newFont;
    if (editor != nullptr)
    {
        editor->setFont (newFont);
        // setFont alone affects only text inserted later.
        editor->applyFontToAllText (newFont);
    }
}
