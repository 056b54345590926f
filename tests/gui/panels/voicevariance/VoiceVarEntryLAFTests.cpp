// The value bars' look: a column of boxes shows its numbers in one format,
// a smaller font first, then fewer decimals, never losing a digit before the
// point or a value's first significant digit; a disabled bar fades its text
// and outline.
#include "gui/GuiTestSupport.h"
#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/EmbeddedFont.h"

TEST (VoiceVarEntryLAF, AColumnTakesASmallerFontFirstThenFewerDecimals)
{
    const juce::Font font (createEmbeddedTypeface());
    const auto widthOf = [&] (const juce::String& text, float height = 11.0f)
    {
        return font.withHeight (height).getStringWidthFloat (text);
    };

    struct Case
    {
        juce::StringArray texts;
        const char* roomFor;   // the room is this text's width at the starting height
        int decimals;
        bool smaller;          // drawn below the starting height
        const char* widestShown;
    };
    const Case cases[] = {
        { { "12.345", "-1.000" }, "12.345", 3, false, "12.345" },           // fits as it is
        { { "0.700", "-0.390", "0.161" }, "0.700", 3, true, "-0.390" },     // a smaller font keeps every decimal
        { { "-53.456", "0.213" }, "-53.45", 3, true, "-53.456" },
        { { "-53.456", "0.213" }, "-53.4", 2, true, "-53.46" },             // too small: one decimal less, rounded
        { { "-53.456", "0.213" }, "-5", 1, true, "-53.5" },                 // 0.213 keeps its 2, not "-53"
        { { "-53.456" }, "-5", 0, true, "-53" },                            // never "-5"
        { { "-2000", "37" }, "-200", 0, true, "-2000" },                    // never "-200"
        { { "99.999" }, "99.", 0, false, "100" },
        { { "0.300" }, "0.", 1, true, "0.3" },                              // never "0."
        { { "-0.004", "0.700" }, "-0.00", 3, true, "-0.004" },             // a small offset never reads as 0
        { { "0.000", "0.000" }, "0.", 0, false, "0" },
        { { "VOICE" }, "VOI", 0, true, "VOICE" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.texts.joinIntoString (" ") + " in the room of " + c.roomFor);
        const auto room = widthOf (c.roomFor);
        const auto format = VoiceVarEntryLAF::columnFormat (c.texts, font, 11.0f, room);
        EXPECT_EQ (format.decimals, c.decimals);
        if (c.smaller)
            EXPECT_LT (format.height, 11.0f);
        else
            EXPECT_FLOAT_EQ (format.height, 11.0f);

        juce::String widest;
        for (const auto& text : c.texts)
        {
            const auto shown = VoiceVarEntryLAF::shownText (text, format.decimals);
            EXPECT_LE (widthOf (shown, format.height), room) << shown;
            if (widthOf (shown) > widthOf (widest))
                widest = shown;
        }
        EXPECT_EQ (widest, c.widestShown);
    }

    // At the minimum size the font never shrinks below a few pixels to keep a
    // decimal: "-0.390" would need 5.5 px of 6.6, "-0.39" fits.
    const auto small = VoiceVarEntryLAF::columnFormat ({ "-0.390", "0.700" }, font, 6.6f, widthOf ("-0.390", 5.5f));
    EXPECT_EQ (small.decimals, 2);
    EXPECT_GE (small.height, 6.0f);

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
