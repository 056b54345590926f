/*
 * Turns one string into positioned glyphs and draws them. setText, setFont and resized lead to
 * layOut, which splits the string into words, space runs and newlines, walks them in order and
 * rebuilds the glyphs together with the values describing where the text ends. paint and
 * getLineBelowOrigin only read that result, so a change of text, font or width takes effect only
 * once layOut has run.
 */
#include "gui/editor/ConsoleText.h"

#include <vector>

namespace
{
// A run the line breaking treats as one: a word, a run of spaces or a newline.
struct Atom
{
    juce::String text;
    float width = 0.0f;
    bool isWhitespace = false, isNewLine = false;
};

// Each branch takes at least one character, so the loop ends, and the atoms joined together give
// back the text unchanged. "ID: 0.5\n" becomes "ID:", " ", "0.5" and a newline, which keeps width
// 0.
std::vector<Atom> splitIntoAtoms (const juce::String& text, const juce::Font& font)
{
    std::vector<Atom> atoms;
    auto p = text.getCharPointer();
    const auto isBreak = [] (juce::juce_wchar c) { return c == '\r' || c == '\n'; };

    while (! p.isEmpty())
    {
        const auto start = p;
        Atom atom;

        if (isBreak (*p))
        {
            // "\r\n" is one line break.
            const auto first = p.getAndAdvance();
            if (first == '\r' && *p == '\n')
                ++p;
            atom.isNewLine = atom.isWhitespace = true;
        }
        else if (p.isWhitespace())
        {
            // A line break also counts as whitespace, so it has to end the run here to become an
            // atom of its own.
            while (p.isWhitespace() && ! isBreak (*p))
                ++p;
            atom.isWhitespace = true;
        }
        else
        {
            while (! (p.isEmpty() || p.isWhitespace()))
                ++p;
        }

        atom.text = juce::String (start, p);
        if (! atom.isNewLine)
            atom.width = font.getStringWidthFloat (atom.text);
        atoms.push_back (std::move (atom));
    }

    return atoms;
}
} // namespace

ConsoleText::ConsoleText()
{
    setInterceptsMouseClicks (false, false);
}

void ConsoleText::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    layOut();
    repaint();
}

void ConsoleText::setFont (const juce::Font& newFont)
{
    if (newFont == font)
        return;

    font = newFont;
    layOut();
    repaint();
}

void ConsoleText::resized()
{
    // The width decides where lines wrap. JUCE repaints a component whose size changed, so no
    // repaint is asked for here.
    layOut();
}

float ConsoleText::baselineOf (float lineY) const
{
    // Rounded to a whole pixel: a line at 14 in a font of height 14 and descent 2.6 gives 25.4, so
    // 25.
    return (float) juce::roundToInt (lineY + font.getHeight() - font.getDescent());
}

juce::Point<float> ConsoleText::getLineBelowOrigin() const noexcept
{
    const auto lineHeight = font.getHeight();
    // After a last newline endLineY is already the empty line below the text; otherwise it is the
    // last line itself and one line height is added.
    const auto lineY = text.isEmpty() ? lineHeight : (endsWithNewLine ? endLineY : endLineY + lineHeight);
    return { (float) (borderLeft + indentLeft), (float) (borderTop + indentTop) + baselineOf (lineY) };
}

void ConsoleText::layOut()
{
    glyphs.clear();

    const auto lineHeight = font.getHeight();
    const auto visibleWidth = getWidth() - borderLeft - borderRight;
    // A component 200 wide leaves 196 inside the borders and 190 for wrapping; the minimum of 1
    // keeps the width positive while the component has no size.
    const auto wrapWidth = (float) juce::jmax (1, visibleWidth - indentLeft - rightEdgeSpace);
    // The small tolerance lets a word that ends exactly at the edge stay on its line.
    const auto passesRightEdge = [wrapWidth] (float x) { return x - 0.0001f >= wrapWidth; };

    auto lineY = 0.0f, atomX = 0.0f, atomRight = 0.0f;
    const Atom* previous = nullptr;

    const auto atoms = splitIntoAtoms (text, font);
    for (const auto& atom : atoms)
    {
        // The next atom starts where the last one ended, or on a new line after a newline.
        auto lineHasAtoms = false;
        if (previous != nullptr)
        {
            atomX = atomRight;
            if (previous->isNewLine)
            {
                lineY += lineHeight;
                atomX = 0.0f;
            }
            else
            {
                lineHasAtoms = true;
            }
        }
        previous = &atom;
        atomRight = atomX + atom.width;

        if (passesRightEdge (atomRight))
        {
            if (atom.isWhitespace)
            {
                // Spaces stay at the end of their line, cut at the edge.
                atomRight = juce::jmin (atomRight, wrapWidth);
            }
            else if (passesRightEdge (atom.width))
            {
                // Too wide for any line: cut it where a glyph passes the edge,
                // each piece on a line of its own (the first stays if it starts one).
                auto rest = atom.text;
                auto newLine = lineHasAtoms;
                while (rest.isNotEmpty())
                {
                    juce::GlyphArrangement pieces;
                    pieces.addLineOfText (font, rest, 0.0f, 0.0f);
                    int split = 0;
                    while (split < pieces.getNumGlyphs() && ! passesRightEdge (pieces.getGlyph (split).getRight()))
                        ++split;
                    // Taking at least one character shortens rest on each pass, even when a single
                    // glyph is wider than the line.
                    const auto numChars = juce::jmax (1, split);

                    if (newLine)
                        lineY += lineHeight;
                    newLine = true;
                    atomX = 0.0f;
                    atomRight = pieces.getGlyph (numChars - 1).getRight();
                    glyphs.addLineOfText (font, rest.substring (0, numChars), atomX, baselineOf (lineY));
                    rest = rest.substring (numChars);
                }
                // The pieces are already in glyphs, and atomRight is the end of the last one, so
                // the next atom goes on from there.
                continue;
            }
            else
            {
                lineY += lineHeight;
                atomX = 0.0f;
                atomRight = atom.width;
            }
        }

        if (! atom.isWhitespace)
            glyphs.addLineOfText (font, atom.text, atomX, baselineOf (lineY));
    }

    endsWithNewLine = previous != nullptr && previous->isNewLine;
    if (endsWithNewLine)
        lineY += lineHeight;
    endLineY = lineY;

    // As a text box counts its height: the line after a last newline once more.
    textHeight = juce::roundToInt (endLineY + lineHeight + (endsWithNewLine ? lineHeight : 0.0f)) + indentTop;
}

void ConsoleText::paint (juce::Graphics& g)
{
    g.reduceClipRegion (juce::Rectangle<int> (borderLeft, borderTop, getWidth() - borderLeft - borderRight,
                                              getHeight() - borderTop - borderBottom));
    g.setColour (findColour (juce::TextEditor::textColourId));
    glyphs.draw (g, juce::AffineTransform::translation ((float) (borderLeft + indentLeft), (float) (borderTop + indentTop)));
}
