#include "gui/editor/Console.h"

#include "gui/toolkit/Palette.h"

Console::Console()
    : textEditor (std::make_shared<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0)),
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
}

Console::~Console() = default;

void Console::resized()
{
    textEditor->setBounds (getLocalBounds());
    textEditor->setFont (textEditor->getFont().withHeight (EditorContext::scaleOf (*this).unitTimes2));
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

void Console::showText()
{
    if (auto editor = weakTextEditor.lock())
        editor->setText (consoleText, true);
}

void Console::blinkCursor()
{
    const juce::ScopedLock lock (textLock);

    if (updatePending)
        return;

    if (consoleText.endsWithChar ('|'))
    {
        consoleText = consoleText.dropLastCharacters (1);
    }
    else
    {
        if (! consoleText.endsWithChar ('\n'))
            consoleText << "\n";
        consoleText << "|";
    }

    if (auto editor = weakTextEditor.lock())
    {
        editor->setText (consoleText, true);
        editor->moveCaretToEnd (false);
    }
}

void Console::updateConsole (const juce::String& name, float value)
{
    {
        const juce::ScopedLock lock (textLock);

        if (consoleText.endsWithChar ('|'))
            consoleText = consoleText.dropLastCharacters (1);

        // What is left of the cursor's line in an otherwise empty console,
        // whether the cursor was showing or not: the read-out takes the first line.
        if (consoleText == "\n")
            consoleText.clear();

        showText();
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
    updatePending = false;
}
