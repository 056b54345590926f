/*
 * Pins the exact ARGB value of each palette colour, then checks that the aliases equal the colours
 * they stand for.
 */
#include "gui/toolkit/Palette.h"

#include <gtest/gtest.h>

TEST (Palette, HoldsTheTenColoursAndItsAliasesMatchTheirOriginals)
{
    struct Case { const char* name; const juce::Colour& colour; juce::uint32 argb; };
    // The last three rows repeat the values of red and grey, so a new red has to be entered in two
    // rows and a new grey in three.
    const Case cases[] { { "white", Palette::white, 0xffffffff },
                         { "darkBrown", Palette::darkBrown, 0xff190e08 },
                         { "cyan", Palette::cyan, 0xff4aadc2 },
                         { "red", Palette::red, 0xffe71209 },
                         { "sand", Palette::sand, 0xffe3ba68 },
                         { "nearBlack", Palette::nearBlack, 0xff131110 },
                         { "grey", Palette::grey, 0xff555256 },
                         { "accentRed", Palette::accentRed, 0xffe71209 },
                         { "outlineGrey", Palette::outlineGrey, 0xff555256 },
                         { "gridGrey", Palette::gridGrey, 0xff555256 } };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;

    EXPECT_EQ (Palette::accentRed, Palette::red);
    EXPECT_EQ (Palette::outlineGrey, Palette::grey);
    EXPECT_EQ (Palette::gridGrey, Palette::grey);
}
