// The read-out console: one line per read-out in six significant digits, the
// cursor blinking on its own line, the oldest lines dropped when the box is
// full, and the grid behind the text cached until a layout with a new size.
#include "LiveViewTestSupport.h"
#include "gui/editor/Console.h"
#include "gui/toolkit/Palette.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
// At the default width the console is 180 × 219 in this editor.

struct ConsoleFixture : testing::Test
{
    ConsoleFixture()
    {
        console.setBounds (0, 0, 180, 219);
    }

    juce::String shownText() const { return console.getReadOut().getText(); }

    void readOut (const juce::String& name, float value)
    {
        const auto before = shownText();
        console.updateConsole (name, value);
        ASSERT_TRUE (runMessagesUntil ([&] { return shownText() != before && shownText().endsWith ("\n"); }));
    }

    guitest::ScopedGuiScale scale { guitest::defaultEditorWidth };
    guitest::ScopedEditorLook look;
    Console console;
};
} // namespace

TEST_F (ConsoleFixture, EachReadOutAddsOneLineWithItsValueInSixSignificantDigits)
{
    struct Case
    {
        const char* name;
        float value;
        const char* line;
    };
    const Case cases[] {
        { "FILTERFREQ", 1234.5678f, "FILTERFREQ: 1234.57" },
        { "FILTERFREQ", 0.5f, "FILTERFREQ: 0.5" },
        { "FILTERFREQ", 20000.0f, "FILTERFREQ: 20000" },
        { "", 0.0f, ": 0" },
        { "OUTGAIN", -0.000015f, "OUTGAIN: -1.5e-05" },
        { "SAVED", 0.0f, "SAVED: 0" },
    };

    juce::String expected;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        readOut (c.name, c.value);
        expected << c.line << "\n";
        EXPECT_EQ (shownText(), expected);
    }

    // The same record twice is two lines: telling repeats apart is the editor's part.
    readOut ("SAVED", 0.0f);
    EXPECT_TRUE (shownText().endsWith ("SAVED: 0\nSAVED: 0\n"));
}

TEST_F (ConsoleFixture, TheCursorBlinksAndAReadOutTakesItsPlace)
{
    EXPECT_NEAR (Console::blinkTicks * EditorClock::intervalMs, 500, EditorClock::intervalMs);

    // The cursor never enters the text.
    console.blinkCursor();
    EXPECT_TRUE (console.isCursorShowing());
    EXPECT_EQ (shownText(), "");
    console.blinkCursor();
    EXPECT_FALSE (console.isCursorShowing());

    // The first read-out becomes the first line, whether the cursor shows or not.
    readOut ("FILTERRES", 0.25f);
    EXPECT_EQ (shownText(), "FILTERRES: 0.25\n");
    Console other;
    other.setBounds (console.getBounds());
    other.blinkCursor();
    other.updateConsole ("FILTERRES", 0.25f);
    ASSERT_TRUE (runMessagesUntil ([&] { return other.getReadOut().getText() == "FILTERRES: 0.25\n"; }));
    EXPECT_FALSE (other.isCursorShowing());

    console.blinkCursor();
    EXPECT_TRUE (console.isCursorShowing());
    console.blinkCursor();
    EXPECT_FALSE (console.isCursorShowing());

    // The cursor is taken away at once and stays away until the read-out is
    // applied; the previous line keeps its end.
    console.blinkCursor();
    console.updateConsole ("AMOUNT", 1.0f);
    EXPECT_FALSE (console.isCursorShowing());
    console.blinkCursor();
    console.blinkCursor();
    EXPECT_FALSE (console.isCursorShowing());
    EXPECT_EQ (shownText(), "FILTERRES: 0.25\n");
    ASSERT_TRUE (runMessagesUntil ([&] { return shownText() == "FILTERRES: 0.25\nAMOUNT: 1\n"; }));
    console.blinkCursor();
    EXPECT_TRUE (console.isCursorShowing());
    EXPECT_EQ (shownText(), "FILTERRES: 0.25\nAMOUNT: 1\n");
}

// The cursor looks as a "|" alone on the line below the text looks in the
// text editor: wherever the cursor's drawing changes the picture, the console
// with the cursor is the console without it under such a text editor's picture.
TEST_F (ConsoleFixture, TheCursorIsDrawnAsABarOnTheLineBelowTheText)
{
    const std::pair<const char*, std::vector<std::pair<const char*, float>>> cases[] {
        { "empty: the second line", {} },
        { "one line", { { "FILTERRES", 0.25f } } },
        { "three lines", { { "FILTERRES", 0.25f }, { "AMOUNT", 1.0f }, { "OUTGAIN", -0.5f } } },
        { "a wrapped line", { { "AVERYLONGPARAMETERNAMETHATWRAPS", 1.0f } } },
    };

    for (const auto& [label, readOuts] : cases)
    {
        SCOPED_TRACE (label);
        Console fresh;
        fresh.setBounds (console.getBounds());
        for (const auto& [name, value] : readOuts)
        {
            fresh.updateConsole (name, value);
            const auto line = juce::String (name) + ": " + juce::String (value) + "\n";
            ASSERT_TRUE (runMessagesUntil ([&] { return fresh.getReadOut().getText().endsWith (line); }));
        }

        const auto without = guitest::snapshot (fresh);
        fresh.blinkCursor();
        const auto with = guitest::snapshot (fresh);

        // The console's own text drawing, the bar in its text.
        ConsoleText reference;
        reference.setFont (fresh.getReadOut().getFont());
        reference.setBounds (fresh.getLocalBounds());
        auto text = fresh.getReadOut().getText();
        if (! text.endsWithChar ('\n'))
            text << "\n";
        reference.setText (text + "|");
        const auto bar = guitest::snapshot (reference);

        juce::Rectangle<int> changed;
        for (int y = 0; y < with.getHeight(); ++y)
            for (int x = 0; x < with.getWidth(); ++x)
                if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                    changed = changed.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                : changed.getUnion ({ x, y, 1, 1 });
        ASSERT_FALSE (changed.isEmpty()) << "the cursor shows";
        EXPECT_LT (changed.getHeight(), (int) fresh.getReadOut().getFont().getHeight() + 2);

        int mismatches = 0;
        for (int y = changed.getY(); y < changed.getBottom(); ++y)
            for (int x = changed.getX(); x < changed.getRight(); ++x)
            {
                const auto expected = without.getPixelAt (x, y).overlaidWith (bar.getPixelAt (x, y));
                const auto found = with.getPixelAt (x, y);
                const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 3; };
                if (! (near (expected.getAlpha(), found.getAlpha()) && near (expected.getRed(), found.getRed())
                       && near (expected.getGreen(), found.getGreen()) && near (expected.getBlue(), found.getBlue())))
                    ++mismatches;
            }
        EXPECT_EQ (mismatches, 0) << "in " << changed.toString();
    }
}

TEST_F (ConsoleFixture, TheOldestLinesGoWhenTheBoxIsFullAndAWrappedLineGoesWhole)
{
    const auto& editor = console.getReadOut();
    EXPECT_FLOAT_EQ (editor.getFont().getHeight(), globalSizeTimes2);

    for (int i = 1; i <= 40; ++i)
        readOut ("LINE" + juce::String (i), (float) i);

    auto lines = juce::StringArray::fromLines (shownText());
    ASSERT_EQ (lines[lines.size() - 1], "") << "every line ends with a newline";
    lines.remove (lines.size() - 1);

    // The newest lines in order, as many as fit: the laid-out text (with the
    // line after the last newline) fits the box, one line more would not.
    ASSERT_GT (lines.size(), 5);
    ASSERT_LT (lines.size(), 40);
    for (int k = 0; k < lines.size(); ++k)
        EXPECT_EQ (lines[k], "LINE" + juce::String (41 - lines.size() + k) + ": " + juce::String (41 - lines.size() + k));
    EXPECT_LE (editor.getTextHeight(), editor.getHeight());
    const auto lineHeight = editor.getFont().getHeight();
    EXPECT_GT ((float) editor.getTextHeight() + lineHeight, (float) editor.getHeight());

    // A name long enough to wrap takes two display lines and leaves as one.
    const auto keptBefore = lines.size();
    readOut ("AVERYLONGPARAMETERNAMETHATWRAPS", 1.0f);
    auto after = juce::StringArray::fromLines (shownText());
    after.remove (after.size() - 1);
    EXPECT_EQ (after[after.size() - 1], "AVERYLONGPARAMETERNAMETHATWRAPS: 1");
    EXPECT_EQ (after.size(), keptBefore - 1) << "two display lines in, two whole old lines out";
    EXPECT_LE (editor.getTextHeight(), editor.getHeight());

    // However small the box, the trimming ends, with nothing left.
    console.setBounds (0, 0, 180, 2);
    console.updateConsole ("TINY", 1.0f);
    runMessages (30);
    EXPECT_EQ (shownText(), "");
}

TEST_F (ConsoleFixture, TheGridIsDrawnOnceAndRedrawnOnlyAfterALayoutWithANewSize)
{
    const auto unit = globalSize;   // 6.45: lines at y = 6.45, 12.9, …
    const auto image = guitest::snapshot (console);
    const auto faintGrey = Palette::grey.withAlpha ((juce::uint8) 0x33);

    // A 1.6-pixel line: its middle pixel row is fully covered.
    EXPECT_TRUE (guitest::pixelNear (image, 90, (int) (2.0f * unit), faintGrey, 6));
    EXPECT_TRUE (guitest::pixelNear (image, 3, (int) (5.0f * unit), faintGrey, 6));
    EXPECT_EQ (image.getPixelAt (90, (int) (2.5f * unit)).getAlpha(), 0) << "between the lines";
    EXPECT_EQ (image.getPixelAt (90, 2).getAlpha(), 0) << "no line at the top edge";

    const auto* firstGrid = console.getGridImage().getPixelData();
    ASSERT_NE (firstGrid, nullptr);
    EXPECT_FALSE (console.needsGridRedraw);

    // A layout pass at the same size keeps the picture.
    console.needsGridRedraw = true;
    guitest::snapshot (console);
    EXPECT_EQ (console.getGridImage().getPixelData(), firstGrid);

    // A new size without a request keeps it too.
    console.setSize (200, 240);
    guitest::snapshot (console);
    EXPECT_EQ (console.getGridImage().getPixelData(), firstGrid);

    // A larger editor: new spacing at the new size.
    guitest::ScopedGuiScale larger (1600);   // unit 8.8
    console.needsGridRedraw = true;
    console.setSize (246, 299);
    const auto bigger = guitest::snapshot (console);
    EXPECT_NE (console.getGridImage().getPixelData(), firstGrid);
    EXPECT_EQ (console.getGridImage().getBounds(), juce::Rectangle<int> (0, 0, 246, 299));
    EXPECT_TRUE (guitest::pixelNear (bigger, 90, (int) (3.0f * 8.8f), faintGrey, 6));
    EXPECT_EQ (bigger.getPixelAt (90, (int) (2.5f * 8.8f)).getAlpha(), 0);
}

TEST_F (ConsoleFixture, BeforeTheFirstLayoutTheGridHasNoLines)
{
    guitest::ScopedGuiScale unlaidOut (0);
    Console fresh;
    const auto image = guitest::snapshot (fresh, 100, 100);
    EXPECT_EQ (guitest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (Console, AReadOutPostedBeforeTheConsoleWentIsDropped)
{
    guitest::ScopedGuiScale scale (guitest::defaultEditorWidth);
    auto console = std::make_unique<Console>();
    console->setBounds (0, 0, 180, 219);
    console->updateConsole ("FILTERFREQ", 440.0f);
    console.reset();
    runMessages (30);   // the posted read-out runs and finds nothing to write to
}

