/*
 * Renders a label through the title's look and feel and measures the visible pixels for size,
 * position and strength. Title ties the label to the look for its lifetime, and inkOf reduces a
 * snapshot to bounds and strongest alpha. Most tests set a ScopedGuiScale first, because the font
 * size follows from it.
 */
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/QuorLogoLAF.h"

#include <gtest/gtest.h>

namespace
{
struct Title
{
    Title()
    {
        label.setLookAndFeel (&look);
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setSize (300, 40);
    }

    // Detaching here means the label never points to a destroyed look, whatever the order of the
    // members.
    ~Title() { label.setLookAndFeel (nullptr); }

    QuorLogoLAF look;
    juce::Label label { {}, "QUORVANE" };
};

// The bounds of what is drawn, and its strongest alpha.
std::pair<juce::Rectangle<int>, int> inkOf (const juce::Image& image)
{
    juce::Rectangle<int> ink;
    int strongest = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto alpha = image.getPixelAt (x, y).getAlpha(); alpha > 60)
            {
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
                strongest = std::max (strongest, (int) alpha);
            }

    return { ink, strongest };
}
} // namespace

TEST (QuorLogoLAF, DrawsTheTitleInTheEmbeddedFontAtTheGeneralFontSizeSlightlySpacedAsTheLabelPlacesIt)
{
    guitest::ScopedGuiScale scale (1000);   // font height 11
    Title title;
    const auto [ink, strongest] = inkOf (guitest::snapshot (title.label));

    // The glyphs' own outlines, laid out with the expected font, give the size the text must have.
    juce::GlyphArrangement expected;
    expected.addLineOfText (getCustomFont (11.0f, 0.1f), "QUORVANE", 0.0f, 0.0f);
    const auto expectedInk = expected.getBoundingBox (0, -1, true);

    EXPECT_NEAR (ink.getWidth(), expectedInk.getWidth(), 2.5f);
    EXPECT_NEAR (ink.getHeight(), expectedInk.getHeight(), 2.0f);
    EXPECT_NEAR (ink.getX(), 5, 2) << "the label's own justification (left) and border (5)";

    juce::GlyphArrangement unspaced;
    unspaced.addLineOfText (getCustomFont (11.0f, 0.0f), "QUORVANE", 0.0f, 0.0f);
    // More than 6 pixels is well over the 2.5 allowed for the width above, so text drawn without
    // spacing could not pass that check.
    EXPECT_GT (expectedInk.getWidth() - unspaced.getBoundingBox (0, -1, true).getWidth(), 6.0f)
        << "the spacing is measurable";
}

TEST (QuorLogoLAF, ATitleInsideADisabledComponentIsHalfAsStrong)
{
    guitest::ScopedGuiScale scale (1000);
    Title title;
    const auto enabled = inkOf (guitest::snapshot (title.label)).second;

    // Only the parent is disabled; the label's own flag stays set, so the dimming has to come from
    // the inherited state.
    juce::Component parent;
    parent.addAndMakeVisible (title.label);
    parent.setEnabled (false);
    const auto disabled = inkOf (guitest::snapshot (title.label)).second;

    EXPECT_NEAR (disabled, enabled / 2, 4);
}

TEST (QuorLogoLAF, BeforeTheFirstLayoutTheTitleDrawsNothingVisible)
{
    Title title;
    // Empty here means no alpha above 60, the limit below which inkOf ignores a pixel.
    EXPECT_TRUE (inkOf (guitest::snapshot (title.label)).first.isEmpty());
}

TEST (QuorLogoLAF, NarrowsLongTitlesOnlyALittle)
{
    guitest::ScopedGuiScale scale (1000);
    Title title;
    title.label.setMinimumHorizontalScale (0.5f);
    // The snapshot is taken for its side effect: painting replaces the 0.5 set above.
    guitest::snapshot (title.label);
    EXPECT_EQ (title.label.getMinimumHorizontalScale(), FittedText::minimumHorizontalScale);
}
