#include "gui/presets/PresetDetailField.h"

PresetDetailField::PresetDetailField (int maximumLengthToUse)
    : maximumLength (maximumLengthToUse)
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
    editor->setReadOnly (mayBeCut);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    // On the caption's line, in the middle of the box.
    editor->setJustification (juce::Justification::centredLeft);
    if (font.has_value())
        editor->setFont (*font);
    editor->setText (text, false);
    editor->setBounds (bounds);
    parent.addAndMakeVisible (*editor, zOrder);
}

void PresetDetailField::close()
{
    if (editor == nullptr)
        return;

    text = editor->getText();
    editor.reset();
}

juce::String PresetDetailField::getText() const
{
    return editor != nullptr ? editor->getText() : text;
}

void PresetDetailField::setText (const juce::String& newText)
{
    text = newText;
    mayBeCut = newText.length() >= maximumLength;
    if (editor != nullptr)
    {
        editor->setReadOnly (mayBeCut);
        editor->setText (newText, false);
    }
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
        editor->applyFontToAllText (newFont);
    }
}
