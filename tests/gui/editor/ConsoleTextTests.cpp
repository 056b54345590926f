// The console's own text drawing: the lines, breaks, baselines and height of
// a read-only, word-wrapped, borderless text box of the framework, pixel for
// pixel, without being one.
#include "gui/GuiTestSupport.h"
#include "gui/editor/ConsoleText.h"

#include <gtest/gtest.h>

namespace
{
// The text box the console showed its lines in before it drew them itself.
struct ReferenceBox
{
    // Takes the same three inputs a ConsoleText is given, so both sides of a comparison start from
    // equal font, bounds and text.
    ReferenceBox (const juce::Font& font, juce::Rectangle<int> bounds, const juce::String& text)
    {
        // The second flag turns word wrap on; without it long lines would run past the right edge
        // and the wrapping cases would compare nothing useful.
        box.setMultiLine (true, true);
        box.setReadOnly (true);
        box.setScrollbarsShown (false);
        // Ground and both outlines are fully transparent, so the only pixels left in a snapshot
        // are the glyphs, which is what ConsoleText is compared with.
        box.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        box.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
        box.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
        // Font before text: a juce::TextEditor applies setFont to text added afterwards, so text
        // set first would keep the default font.
        box.setFont (font);
        box.setBounds (bounds);
        box.setText (text, false);
    }

    // A password character of 0 means the text is shown as it is, not masked.
    juce::TextEditor box { juce::String(), (juce::juce_wchar) 0 };
};
} // namespace

// Gives the same font, bounds and text to a ConsoleText and a ReferenceBox, then compares the
// stored text, the laid-out height and the picture. The height check also covers lines below the
// box, which no snapshot can show.
TEST (ConsoleText, LaysOutAndDrawsAsAReadOnlyWrappingTextBox)
{
    guitest::ScopedGuiScale scale (guitest::defaultEditorWidth);
    guitest::ScopedEditorLook look;

    struct Case
    {
        const char* label;
        juce::String text;
        int width, height;
        float fontHeight;
    };
    // Built after the gui scale is set, because the heights are read from globalSizeTimes2 here.
    // The narrower 120-pixel cases force breaks between words and inside one.
    const Case cases[] {
        { "empty", "", 180, 219, globalSizeTimes2 },
        { "one line", "FILTERRES: 0.25\n", 180, 219, globalSizeTimes2 },
        { "several lines", "FILTERFREQ: 1234.57\nATTACK: 0.0125\nOSC2COARSE: -12\nSAVED: 0\n", 180, 219, globalSizeTimes2 },
        { "no newline at the end", "FILTERRES: 0.25\nAMOUNT: 1", 180, 219, globalSizeTimes2 },
        { "a word too wide for a line", "AVERYLONGPARAMETERNAMETHATWRAPS: 1\n", 180, 219, globalSizeTimes2 },
        { "a word wider than two lines", "AVERYLONGPARAMETERNAMETHATWRAPSTWICEOVERTHEEDGE: 1\nNEXT: 2\n", 120, 219, globalSizeTimes2 },
        { "words moving to the next line", "LFO1FREQ: 5.5 AND SOME MORE WORDS TO WRAP\n", 120, 219, globalSizeTimes2 },
        { "spaces at a line's end", "REVERBDRYWET:                          0.3\n", 120, 219, globalSizeTimes2 },
        { "blank lines", "\n\nA: 1\n\n", 180, 219, globalSizeTimes2 },
        { "more lines than fit", juce::String::repeatedString ("LINE: 1\n", 30), 180, 120, globalSizeTimes2 },
        { "a larger font", "FILTERFREQ: 1234.57\nATTACK: 0.0125\n", 246, 299, 17.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const juce::Font font (c.fontHeight);
        const juce::Rectangle<int> bounds (0, 0, c.width, c.height);

        ConsoleText text;
        text.setFont (font);
        text.setBounds (bounds);
        text.setText (c.text);
        ReferenceBox reference (font, bounds, c.text);

        EXPECT_EQ (text.getText(), reference.box.getText());
        EXPECT_EQ (text.getTextHeight(), reference.box.getTextHeight());

        const auto drawn = guitest::snapshot (text);
        const auto expected = guitest::snapshot (reference.box);
        int mismatches = 0, inked = 0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                // Exact equality, with no tolerance: one glyph a pixel off or a different break
                // fails the case.
                mismatches += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                inked += drawn.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }
        EXPECT_EQ (mismatches, 0);
        // Two blank pictures would also match, so ink must be present exactly when the text has
        // something other than whitespace. Only the "empty" case expects none.
        EXPECT_EQ (inked > 0, c.text.trim().isNotEmpty());
    }
}

TEST (ConsoleText, ANewSizeOrFontLaysTheTextOutAgain)
{
    guitest::ScopedGuiScale scale (guitest::defaultEditorWidth);
    guitest::ScopedEditorLook look;

    ConsoleText text;
    text.setFont (juce::Font (globalSizeTimes2));
    text.setBounds (0, 0, 400, 219);
    text.setText ("LFO1FREQ: 5.5 AND SOME MORE WORDS TO WRAP\n");
    const auto wide = text.getTextHeight();

    // Narrower: the words take more lines.
    text.setSize (120, 219);
    // The text is not set again after the resize, so the new height can only come from setSize
    // laying it out anew.
    EXPECT_GT (text.getTextHeight(), wide);
    // Built from the component's current font, bounds and text, so the reference describes the
    // state after the change.
    ReferenceBox narrow (text.getFont(), text.getLocalBounds(), text.getText());
    EXPECT_EQ (text.getTextHeight(), narrow.box.getTextHeight());

    // A larger font: taller lines.
    const auto before = text.getTextHeight();
    // Only the height changes and the width stays 120, so a taller result comes from the font
    // alone.
    text.setFont (text.getFont().withHeight (17.6f));
    EXPECT_GT (text.getTextHeight(), before);
    ReferenceBox larger (text.getFont(), text.getLocalBounds(), text.getText());
    EXPECT_EQ (text.getTextHeight(), larger.box.getTextHeight());
}
