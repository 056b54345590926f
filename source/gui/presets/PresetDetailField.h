#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

// One editable detail of the preset browser (type, author or notes). Its text
// lives here; the one-line text box that edits it exists only while the
// browser shows: a text box of the framework keeps a desktop-wide mouse
// listener for its whole life, which has the framework ask the window system
// for the pointer several times a second, and a closed browser may stay
// closed for hours. Message thread only.
class PresetDetailField
{
public:
    // maximumLength: the most characters typing can make of the text.
    explicit PresetDetailField (int maximumLength);
    ~PresetDetailField();

    // Makes the text box, showing the text, as parent's child at that index
    // in its z-order (-1: in front); nothing when it exists already.
    void open (juce::Component& parent, int zOrder);
    // Keeps what the box holds and releases it.
    void close();

    // What the box holds while open, the kept text while closed.
    juce::String getText() const;
    // A text as long as the field holds may be one cut from a longer one:
    // the box then only shows it, so that no edit saves the cut over the
    // whole text.
    void setText (const juce::String& newText);
    bool isReadOnly() const noexcept { return mayBeCut; }

    // Where the box goes in its parent, now or when it is made.
    void setBounds (juce::Rectangle<int> newBounds);
    // The font its text is shown in, now or when the box is made: the
    // captions' beside it, so the text reads at their height at every size
    // of the editor.
    void setFont (const juce::Font& newFont);

    // The text box, or nullptr while closed.
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

private:
    const int maximumLength;
    juce::String text;
    bool mayBeCut = false;
    juce::Rectangle<int> bounds;
    std::optional<juce::Font> font;
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDetailField)
};
