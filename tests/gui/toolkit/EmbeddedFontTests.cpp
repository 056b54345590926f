/*
 * Checks the fonts that getCustomFont builds around one embedded typeface. Each font carries its
 * own height and kerning, while the typeface behind them is shared. The tests measure names,
 * limits and text widths without drawing anything, and the last one reaches the same typeface
 * through the editor's default look.
 */
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/EmbeddedFont.h"

#include <gtest/gtest.h>

// The font names its family "Martian Mono SemiBold"; FreeType reports it as
// the typographic family "Martian Mono" with the style "SemiBold".
TEST (EmbeddedFont, IsMartianMonoSemiBold)
{
    for (const auto& typeface : { getCustomFont (12.0f, 0.0f).getTypefacePtr(), createEmbeddedTypeface() })
        EXPECT_EQ (typeface->getName() + " " + typeface->getStyle(), "Martian Mono SemiBold");
}

TEST (EmbeddedFont, HeightsStayWithinTheFrameworksLimits)
{
    struct Case { float asked, height; };
    // A height of 0 is raised to 0.1 and 20000 is cut to 10000; 11 passes unchanged.
    const Case cases[] { { 0.0f, 0.1f }, { 11.0f, 11.0f }, { 20000.0f, 10000.0f } };

    for (const auto& c : cases)
    {
        const auto font = getCustomFont (c.asked, 0.1f);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << "asked " << c.asked;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.1f);
    }
}

TEST (EmbeddedFont, EachFontIsItsOwnValue)
{
    const auto first = getCustomFont (10.0f, 0.1f);
    const auto second = getCustomFont (30.0f, 0.0f);

    EXPECT_FLOAT_EQ (first.getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (first.getExtraKerningFactor(), 0.1f);
    EXPECT_FLOAT_EQ (second.getHeight(), 30.0f);
    EXPECT_FLOAT_EQ (second.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (first.getTypefacePtr(), second.getTypefacePtr()) << "parsed once";
}

TEST (EmbeddedFont, EveryPrintableCharacterAdvancesEqually)
{
    for (const auto kerning : { 0.0f, 0.1f })
    {
        const auto font = getCustomFont (20.0f, kerning);
        const auto advance = font.getStringWidthFloat ("M");
        // Kerning adds the same amount to each character: at height 20 and kerning 0.1 the advance
        // of M grows by 2.
        EXPECT_NEAR (advance - getCustomFont (20.0f, 0.0f).getStringWidthFloat ("M"), 20.0f * kerning, 0.001f)
            << "the spacing is a share of the height";

        // Runs from the space, 0x20, to the tilde, 0x7e; 0x7f is a control character.
        for (juce::juce_wchar c = 0x20; c < 0x7f; ++c)
            EXPECT_NEAR (font.getStringWidthFloat (juce::String::charToString (c)), advance, 0.001f)
                << "'" << (char) c << "' with kerning " << kerning;

        EXPECT_NEAR (font.getStringWidthFloat ("iiii"), font.getStringWidthFloat ("WWWW"), 0.001f);
    }
}

TEST (EmbeddedFont, TheEditorsDefaultFontsShowTheSameTypeface)
{
    guitest::ScopedEditorLook look;
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), getCustomFont (14.0f, 0.1f).getTypefacePtr()->getName());
}
