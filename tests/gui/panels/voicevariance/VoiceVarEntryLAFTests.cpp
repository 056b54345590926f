// The value bars' look: the whole number fits its bar, first with fewer
// decimals, then in a smaller font; a disabled bar fades its text and outline.
#include "gui/GuiTestSupport.h"
#include "gui/panels/voicevariance/VoiceVarEntryLAF.h"
#include "gui/toolkit/EmbeddedFont.h"

TEST (VoiceVarEntryLAF, FitsTheWholeNumberFewerDecimalsFirstThenASmallerFont)
{
    const juce::Font font (createEmbeddedTypeface());
    const auto widthOf = [&] (const juce::String& text, float height = 11.0f)
    {
        return font.withHeight (height).getStringWidthFloat (text);
    };
    using Decimals = VoiceVarEntryLAF::Decimals;

    struct Case
    {
        const char* text;
        float room;
        Decimals decimals;
        const char* fitted;
        bool smaller;   // drawn below the starting height
    };
    const Case cases[] = {
        { "12.345", widthOf ("12.345"), Decimals::mayDrop, "12.345", false },   // fits as it is
        { "-53.456", widthOf ("-53.46"), Decimals::mayDrop, "-53.46", false },  // rounded, not cut
        { "-53.456", widthOf ("-53"), Decimals::mayDrop, "-53", false },
        { "-53.456", widthOf ("-5"), Decimals::mayDrop, "-53", true },          // never "-5"
        { "-2000", widthOf ("-200"), Decimals::mayDrop, "-2000", true },        // never "-200"
        { "100", widthOf ("10"), Decimals::mayDrop, "100", true },
        { "99.999", widthOf ("99.9"), Decimals::mayDrop, "100", false },
        { "0.300", widthOf ("0."), Decimals::mayDrop, "0.3", true },            // never "0."
        { "-0.004", widthOf ("-0.00"), Decimals::mayDrop, "-0.004", true },     // a small offset never reads as 0
        { "0.000", widthOf ("0."), Decimals::mayDrop, "0", false },
        { "0.700", widthOf ("0.7"), Decimals::keep, "0.700", true },            // being typed over: every character
        { "VOICE", widthOf ("VOI"), Decimals::mayDrop, "VOICE", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text + juce::String (" in ") + juce::String (c.room));
        const auto result = VoiceVarEntryLAF::fitText (c.text, font, 11.0f, c.room, c.decimals);
        EXPECT_EQ (result.text, c.fitted);
        EXPECT_LE (widthOf (result.text, result.height), c.room);
        if (c.smaller)
            EXPECT_LT (result.height, 11.0f);
        else
            EXPECT_FLOAT_EQ (result.height, 11.0f);
    }

    // In no room at all the text keeps every character at the smallest height.
    const auto result = VoiceVarEntryLAF::fitText ("123456789", font, 11.0f, 0.0f);
    EXPECT_EQ (result.text, "123456789");
    EXPECT_FLOAT_EQ (result.height, 1.0f);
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
