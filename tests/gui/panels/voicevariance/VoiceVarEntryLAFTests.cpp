// The value bars' look: a column of boxes shows its numbers in one format,
// narrowed slightly, then smaller, then narrowed a little more, then with
// fewer decimals, never losing a digit before the point nor rounding a value
// by more than a tenth of itself; a disabled bar fades its text and outline.
#include "gui/GuiTestSupport.h"
#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"

TEST (VoiceVarEntryLAF, AColumnNarrowsAndShrinksFirstThenTakesFewerDecimals)
{
    const juce::Font font (createEmbeddedTypeface());
    const auto widthOf = [&] (const juce::String& text, float height = 11.0f, float scale = 1.0f)
    {
        return font.withHeight (height).withHorizontalScale (scale).getStringWidthFloat (text);
    };

    struct Case
    {
        juce::StringArray texts;
        const char* roomFor;   // the room is this text's width at the starting height
        int decimals;
        bool smaller, narrower;   // drawn below the starting height, below full width
        const char* widestShown;
    };
    const Case cases[] = {
        { { "12.345", "-1.000" }, "12.345", 3, false, false, "12.345" },          // fits as it is
        { { "-53.456", "0.213" }, "-53.45", 3, false, true, "-53.456" },          // a slight narrowing is enough
        { { "0.700", "-0.390", "0.161" }, "0.700", 3, true, true, "-0.390" },     // then a smaller font keeps every decimal
        { { "-53.456", "0.213" }, "-53.4", 3, true, true, "-53.456" },
        { { "-53.456", "0.213" }, "-5", 1, true, true, "-53.5" },                 // too small: 0.213 keeps its 2, not "-53"
        { { "-53.456" }, "-5", 0, true, true, "-53" },                            // never "-5"
        { { "-2000", "37" }, "-200", 0, true, true, "-2000" },                    // never "-200"
        { { "99.999" }, "99.", 0, false, false, "100" },
        { { "0.300" }, "0.", 1, true, true, "0.3" },                              // never "0."
        { { "-0.004", "0.700" }, "-0.00", 3, true, true, "-0.004" },             // a small offset never reads as 0
        { { "-100.000", "0.700" }, "-100", 1, true, true, "-100.0" },            // 0.7 never reads 1 beside a hundred
        { { "-100.000", "1.500" }, "-100", 1, true, true, "-100.0" },            // nor 1.5 as 2
        { { "0.000", "0.000" }, "0", 0, false, false, "0" },
        { { "VOICE" }, "VOI", 0, true, true, "VOICE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.texts.joinIntoString (" ") + " in the room of " + c.roomFor);
        const auto room = widthOf (c.roomFor);
        const auto format = VoiceVarEntryLAF::columnFormat (c.texts, font, 11.0f, room);
        EXPECT_EQ (format.decimals, c.decimals);
        EXPECT_EQ (format.height < 11.0f, c.smaller) << format.height;
        EXPECT_EQ (format.horizontalScale < 1.0f, c.narrower) << format.horizontalScale;
        EXPECT_GE (format.horizontalScale, FittedText::minimumHorizontalScale - 1.0e-4f);

        juce::String widest;
        for (const auto& text : c.texts)
        {
            const auto shown = VoiceVarEntryLAF::shownText (text, format.decimals);
            EXPECT_LE (widthOf (shown, format.height, format.horizontalScale), room) << shown;
            EXPECT_LE (std::abs (shown.getDoubleValue() - text.getDoubleValue()), 0.1 * std::abs (text.getDoubleValue()) + 1e-9)
                << text << " shown as " << shown;
            if (widthOf (shown) > widthOf (widest))
                widest = shown;
        }
        EXPECT_EQ (widest, c.widestShown);
    }

    // At the minimum size the digits keep the editor's font height: a column
    // narrows rather than shrinks, and gives up a decimal only where narrowing
    // to 0.8 is not enough.
    const auto narrowed = VoiceVarEntryLAF::columnFormat ({ "-0.390", "0.700" }, font, 6.6f, widthOf ("-0.390", 5.5f));
    EXPECT_EQ (narrowed.decimals, 3);
    EXPECT_FLOAT_EQ (narrowed.height, 6.6f);
    EXPECT_NEAR (narrowed.horizontalScale, 5.5f / 6.6f, 0.01f);
    const auto fewer = VoiceVarEntryLAF::columnFormat ({ "-0.390", "0.700" }, font, 6.6f, widthOf ("-0.390", 5.0f));
    EXPECT_EQ (fewer.decimals, 2);
    EXPECT_FLOAT_EQ (fewer.height, 6.6f);

    // In no room at all the column keeps its fewest decimals at the smallest height.
    const auto none = VoiceVarEntryLAF::columnFormat ({ "1234.5678" }, font, 11.0f, 0.0f);
    EXPECT_EQ (none.decimals, 0);
    EXPECT_FLOAT_EQ (none.height, 1.0f);
}

TEST (VoiceVarEntryLAF, ShowsANumberWithAtMostItsColumnsDecimals)
{
    struct Case
    {
        const char* text;
        int decimals;
        const char* shown;
    };
    for (const auto& c : { Case { "-53.456", 1, "-53.5" }, Case { "-53.456", 3, "-53.456" }, Case { "12.5", 3, "12.5" },
                           Case { "0.00", 1, "0.0" }, Case { "-0.001", 2, "0.00" }, Case { "-0.000", 3, "0.000" },
                           Case { "99.96", 0, "100" }, Case { "VOICE", 0, "VOICE" } })
        EXPECT_EQ (VoiceVarEntryLAF::shownText (c.text, c.decimals), c.shown) << c.text << " at " << c.decimals;
}

TEST (VoiceVarEntryLAF, ZeroLosesTheSignRoundingLeftOnIt)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };
    for (const auto& c : { Case { "-0.00", "0.00" }, Case { "-0", "0" }, Case { "-0.000", "0.000" },
                           Case { "-0.001", "-0.001" }, Case { "-10.00", "-10.00" }, Case { "0.00", "0.00" },
                           Case { "-", "-" }, Case { "-0x", "-0x" }, Case { "", "" } })
        EXPECT_EQ (VoiceVarEntryLAF::withoutSignOnZero (c.text), c.shown) << c.text;
}

TEST (VoiceVarEntryLAF, DisabledBarsDrawTextAndOutlineAtHalfAlpha)
{
    guitest::ScopedEditorLook look;
    guitest::TestEditorFrame frame (1000);
    VoiceVarEntryLAF entryLook;
    juce::Slider bar (juce::Slider::LinearBar, juce::Slider::TextBoxBelow);
    bar.setLookAndFeel (&entryLook);
    bar.setRange (0.0, 1.0);
    bar.setValue (0.0);
    bar.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::white);
    bar.setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    bar.setBounds (0, 0, 80, 20);
    frame.hold (bar);

    // The outline along the top edge, and the value text's strongest pixel.
    const auto outlineAlpha = [] (const juce::Image& image) { return (int) image.getPixelAt (40, 0).getAlpha(); };
    const auto textAlpha = [] (const juce::Image& image)
    {
        int strongest = 0;
        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                strongest = std::max (strongest, (int) image.getPixelAt (x, y).getAlpha());
        return strongest;
    };

    const auto enabled = guitest::snapshot (bar);
    bar.setEnabled (false);
    const auto disabled = guitest::snapshot (bar);
    bar.setLookAndFeel (nullptr);

    EXPECT_GT (outlineAlpha (enabled), 240);
    EXPECT_NEAR (outlineAlpha (disabled), 128, 12);
    EXPECT_GT (textAlpha (enabled), 200);
    EXPECT_NEAR (textAlpha (disabled), textAlpha (enabled) / 2, 20);
}
