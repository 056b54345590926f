#include "gui/editor/Console.h"

#include "gui/toolkit/Palette.h"

// The cursor's glyph, placed where the read-out would draw a "|" standing
// alone on the line below the text: same font, colour and baseline, so the
// picture is the one a "|" in the text gives.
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
    : cursor (std::make_unique<Cursor>())
{
    readOut.setFont (juce::Font (EditorContext::scaleOf (*this).unitTimes2));
    addAndMakeVisible (readOut);
    addChildComponent (*cursor);
}

Console::~Console() = default;

void Console::resized()
{
    // The text shown takes the new size's font and is laid out again.
    readOut.setFont (readOut.getFont().withHeight (EditorContext::scaleOf (*this).unitTimes2));
    readOut.setBounds (getLocalBounds());
    placeCursor();
}

void Console::placeCursor()
{
    if (readOut.getFont().getHeight() <= 0.0f)
        return;

    cursor->place (readOut.getFont(), findColour (juce::TextEditor::textColourId), readOut.getLineBelowOrigin());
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
    addLine (name + ": " + juce::String (value));
}

void Console::addLine (const juce::String& text)
{
    {
        const juce::ScopedLock lock (textLock);

        // The cursor goes at once and stays away until the read-out is shown.
        cursor->setVisible (false);
        updatePending = true;
    }

    const auto line = text + "\n";
    juce::MessageManager::callAsync ([console = juce::Component::SafePointer<Console> (this), line]
    {
        if (console != nullptr)
            console->applyReadOut (line);
    });
}

void Console::applyReadOut (const juce::String& line)
{
    const juce::ScopedLock lock (textLock);

    consoleText << line;
    readOut.setText (consoleText);

    // Whole lines go, oldest first, until the rest fits (a wrapped line counts
    // as one); the laid-out height counts the line after the last newline.
    while (readOut.getTextHeight() > readOut.getHeight() && consoleText.isNotEmpty())
    {
        auto lines = juce::StringArray::fromLines (consoleText);
        lines.remove (0);
        consoleText = lines.joinIntoString ("\n");
        readOut.setText (consoleText);
    }

    placeCursor();
    updatePending = false;
}
