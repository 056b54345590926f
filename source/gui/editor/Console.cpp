#include "gui/editor/Console.h"

#include "gui/toolkit/Palette.h"

// The cursor's glyph, placed where the text editor would draw a "|" standing
// alone on the line below the text: same font, colour and baseline, so the
// picture is the one a "|" in the text gave.
class Console::Cursor : public juce::Component
{
public:
    Cursor()
    {
        setInterceptsMouseClicks (false, false);
        setVisible (false);
    }

    // glyphOrigin: where the glyph's baseline starts, in the parent's coordinates.
    void place (const juce::Font& newFont, juce::Colour newColour, juce::Point<float> glyphOrigin)
    {
        font = newFont;
        colour = newColour;
        juce::GlyphArrangement probe;
        probe.addLineOfText (font, "|", glyphOrigin.x, glyphOrigin.y);
        const auto area = probe.getBoundingBox (0, -1, true).getSmallestIntegerContainer().expanded (1);
        origin = glyphOrigin - area.getPosition().toFloat();
        if (area != getBounds())
            setBounds (area);
        else
            repaint();
    }

    void paint (juce::Graphics& g) override
    {
        juce::GlyphArrangement glyph;
        glyph.addLineOfText (font, "|", origin.x, origin.y);
        g.setColour (colour);
        glyph.draw (g);
    }

private:
    juce::Font font { 12.0f };
    juce::Colour colour;
    juce::Point<float> origin;
};

Console::Console()
    : textEditor (std::make_shared<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0)),
      cursor (std::make_unique<Cursor>()),
      weakTextEditor (textEditor)
{
    auto& editor = *textEditor;
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setScrollbarsShown (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    editor.setMouseCursor (juce::MouseCursor::NormalCursor);
    editor.setFont (editor.getFont().withHeight (EditorContext::scaleOf (*this).unitTimes2));

    addAndMakeVisible (editor);
    addChildComponent (*cursor);
}

Console::~Console() = default;

void Console::resized()
{
    textEditor->setBounds (getLocalBounds());

    // The text shown keeps the font it was added in: a new size lays it out again.
    const auto font = textEditor->getFont().withHeight (EditorContext::scaleOf (*this).unitTimes2);
    if (font != textEditor->getFont())
    {
        textEditor->setFont (font);
        textEditor->applyFontToAllText (font);
    }
    placeCursor();
}

void Console::placeCursor()
{
    // The text always ends a line (or is empty, when the cursor takes the
    // second line): the cursor's line is the one the editor's caret stands on
    // at the end of the text.
    const auto& editor = *textEditor;
    const auto font = editor.getFont();
    const auto lineHeight = font.getHeight();
    if (lineHeight <= 0.0f)
        return;

    const auto& text = editor.getText();
    const auto border = editor.getBorder();
    const auto caretTop = editor.getCaretRectangleForCharIndex (text.length()).getY() - border.getTop() - editor.getTopIndent();
    auto line = text.isEmpty() ? 1 : juce::roundToInt ((float) caretTop / lineHeight);
    if (text.isNotEmpty() && ! text.endsWithChar ('\n'))
        ++line;

    // As the editor lays its lines out: their tops added up, the baseline rounded.
    auto lineY = 0.0f;
    for (int i = 0; i < line; ++i)
        lineY += lineHeight;
    const auto baseline = (float) juce::roundToInt (lineY + lineHeight - font.getDescent());
    cursor->place (font, editor.findColour (juce::TextEditor::textColourId),
                   { (float) (border.getLeft() + editor.getLeftIndent()),
                     (float) (border.getTop() + editor.getTopIndent()) + baseline });
}

void Console::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (needsGridRedraw)
    {
        if (! (gridImage.isValid() && gridImage.getWidth() == width && gridImage.getHeight() == height)
            && width > 0 && height > 0)
        {
            juce::Image grid (juce::Image::ARGB, width, height, true);
            juce::Graphics gridGraphics (grid);
            gridGraphics.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));

            const auto unit = EditorContext::scaleOf (*this).unit;
            if (unit > 0.0f)
                for (auto y = unit; y < (float) height; y += unit)
                    gridGraphics.drawLine (0.0f, y, (float) width, y, 0.25f * unit);

            gridImage = grid;
        }

        needsGridRedraw = false;
    }

    if (gridImage.isValid())
        g.drawImageAt (gridImage, 0, 0);
}

void Console::blinkCursor()
{
    const juce::ScopedLock lock (textLock);

    if (updatePending)
        return;

    cursor->setVisible (! cursor->isVisible());
}

bool Console::isCursorShowing() const noexcept
{
    return cursor->isVisible();
}

void Console::updateConsole (const juce::String& name, float value)
{
    {
        const juce::ScopedLock lock (textLock);

        // The cursor goes at once and stays away until the read-out is shown.
        cursor->setVisible (false);
        updatePending = true;
    }

    const auto line = name + ": " + juce::String (value) + "\n";
    juce::MessageManager::callAsync ([console = juce::Component::SafePointer<Console> (this), editor = weakTextEditor, line]
    {
        if (editor.expired() || console == nullptr)
            return;

        console->applyReadOut (line);
    });
}

void Console::applyReadOut (const juce::String& line)
{
    const juce::ScopedLock lock (textLock);
    auto& editor = *textEditor;

    consoleText << line;
    editor.setText (consoleText, true);
    editor.moveCaretToEnd (false);

    // Whole lines go, oldest first, until the rest fits (a wrapped line counts
    // as one); the laid-out height counts the line after the last newline.
    while (editor.getTextHeight() > editor.getHeight() && consoleText.isNotEmpty())
    {
        auto lines = juce::StringArray::fromLines (editor.getText());
        lines.remove (0);
        consoleText = lines.joinIntoString ("\n");
        editor.setText (consoleText, true);
    }

    editor.moveCaretToEnd (false);
    editor.repaint();
    placeCursor();
    updatePending = false;
}
