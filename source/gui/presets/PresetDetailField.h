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
    // The most characters the framework's text box holds: it counts a word's
    // characters in 16 bits, so a longer word wraps round to a count it can
    // neither show nor remove, and it hands that word back with the next text.
    static constexpr int longestBoxText = 65535;

    // How much of a text too long to edit the box shows: more than a line of
    // the widest editor holds, little enough to lay out at once (the box lays
    // out all it holds for every paint: about 0.5 ms for this, 27 ms for a
    // full box).
    static constexpr int shownBeginning = 1024;

    // maximumLength: the most characters typing can make of the text (never
    // more than longestBoxText).
    explicit PresetDetailField (int maximumLength);
    ~PresetDetailField();

    // Makes the text box, showing the text, as parent's child at that index
    // in its z-order (-1: in front); nothing when it exists already.
    void open (juce::Component& parent, int zOrder);
    // Keeps what was typed in the box and releases it.
    void close();

    // The text as the box left it when something was typed there, else the
    // text as it was set, whole.
    juce::String getText() const;

    // A text as long as the field holds may be one cut from a longer one:
    // the box then shows its beginning (shownBeginning characters) and only
    // shows it, so that no edit saves the cut over the whole text.
    void setText (const juce::String& newText);
    bool isReadOnly() const noexcept { return readOnly; }

    // Where the box goes in its parent, now or when it is made.
    void setBounds (juce::Rectangle<int> newBounds);
    // The font its text is shown in, now or when the box is made: the
    // captions' beside it, so the text reads at their height at every size
    // of the editor.
    void setFont (const juce::Font& newFont);

    // The text box, or nullptr while closed.
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

private:
    // Gives the box the text, or its beginning.
    void fillBox();
    bool boxWasTypedIn() const;

    const int maximumLength;
    juce::String text;
    // What the box held right after it was given the text: anything else in
    // it was typed.
    juce::String boxText;
    bool readOnly = false;
    juce::Rectangle<int> bounds;
    std::optional<juce::Font> font;
    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDetailField)
};
