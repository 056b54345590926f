#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The console's lines of text, laid out and drawn in one font as a read-only,
// word-wrapped, borderless text box of the framework shows them (the same
// insets, line breaks and baselines), without being one: such a box keeps a
// desktop-wide mouse listener for its whole life, which has the framework ask
// the window system for the pointer several times a second.
//
// Words move whole to the next line when they pass the right edge, a word
// wider than a line is cut where it passes it, and spaces at a line's end
// stay on it. Message thread only; it ignores the mouse.
class ConsoleText : public juce::Component
{
public:
    ConsoleText();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }

    // How far down the laid-out text reaches, the inset above it included. A
    // text ending with a newline also counts the empty line after it.
    int getTextHeight() const noexcept { return textHeight; }

    // Where a glyph starting the line below the text has its baseline (the
    // second line when there is no text).
    juce::Point<float> getLineBelowOrigin() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    // The insets from the component's edges to the text, and the free space
    // kept at the right of each line.
    static constexpr int borderLeft = 1, borderTop = 1, borderRight = 3, borderBottom = 1;
    static constexpr int indentLeft = 4, indentTop = 4, rightEdgeSpace = 2;

    void layOut();
    float baselineOf (float lineY) const;

    juce::String text;
    juce::Font font { 14.0f };
    juce::GlyphArrangement glyphs;   // at the text's origin
    float endLineY = 0.0f;           // the top of the line after the last glyph's
    bool endsWithNewLine = false;
    int textHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleText)
};
