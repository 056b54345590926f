#include "gui/GuiTestSupport.h"
#include "gui/toolkit/EmbeddedFont.h"
#include "gui/toolkit/FittedText.h"

#include <gtest/gtest.h>

namespace
{
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
    return ink;
}
} // namespace

// How a text too wide for its place is set: a slight narrowing first, then a
// smaller size down to the floor, then a little more narrowing, then smaller
// still; more lines only where one line cannot keep within those bounds.
TEST (FittedText, NarrowsSlightlyThenShrinksThenNarrowsALittleMoreAndNeverCuts)
{
    struct Case
    {
        const char* text;
        float widthShare;   // of the text's width on one line at full size
        int maxLines;
        juce::StringArray lines;
        float heightShare, horizontalScale;
    };
    const Case cases[] {
        { "FILTER FREQ", 1.2f, 1, { "FILTER FREQ" }, 1.0f, 1.0f },
        { "ADSR2 AMOUNT", 0.9f, 1, { "ADSR2 AMOUNT" }, 1.0f, 0.9f },
        { "RESONANCE", 0.7f, 1, { "RESONANCE" }, 0.7f / 0.85f, 0.85f },
        { "DAMPED FEEDBACK", 0.58f, 1, { "DAMPED FEEDBACK" }, 0.7f, 0.58f / 0.7f },
        { "DAMPED FEEDBACK", 0.4f, 1, { "DAMPED FEEDBACK" }, 0.5f, 0.8f },
        // One line that keeps within the bounds wins over two larger ones.
        { "WAVE SELECT", 0.6f, 2, { "WAVE SELECT" }, 0.6f / 0.85f, 0.85f },
        // Else the lines break at spaces and after hyphens, the widest as
        // narrow as can be.
        { "DAMPED FEEDBACK", 0.4f, 2, { "DAMPED", "FEEDBACK" }, 0.4f * 15.0f / 8.0f / 0.85f, 0.85f },
        { "SAW-SQUARE", 0.5f, 3, { "SAW-", "SQUARE" }, 0.5f * 10.0f / 6.0f / 0.85f, 0.85f },
        // A third line that makes the text no larger is not taken.
        { "A B C D", 0.2f, 3, { "A B", "C D" }, 0.2f * 7.0f / 3.0f / 0.8f, 0.8f },
    };

    const auto font = getCustomFont (20.0f, 0.1f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " in " + juce::String (c.widthShare));
        const auto width = c.widthShare * font.getStringWidthFloat (c.text);
        const auto fitted = FittedText::fit (c.text, font, width, c.maxLines);

        EXPECT_EQ (fitted.lines, c.lines);
        EXPECT_NEAR (fitted.font.getHeight() / font.getHeight(), c.heightShare, 0.02f);
        EXPECT_NEAR (fitted.font.getHorizontalScale(), c.horizontalScale, 0.02f);
        EXPECT_GE (fitted.font.getHorizontalScale(), FittedText::minimumHorizontalScale - 1.0e-4f);
        EXPECT_LE (fitted.getWidth(), width + 0.01f) << "nothing sticks out";
        EXPECT_FLOAT_EQ (fitted.font.getExtraKerningFactor(), 0.1f);
    }

    EXPECT_TRUE (FittedText::fit ("  ", font, 50.0f, 1).lines.isEmpty());
}

// The lines sit one font height apart, the block placed by the vertical part
// of the justification and each line by the horizontal part.
TEST (FittedText, DrawsItsLinesWhereTheJustificationSays)
{
    const auto font = getCustomFont (20.0f, 0.1f);
    const FittedText text { font, { "SAW-", "SQUARE" } };
    const juce::Rectangle<float> area (0.0f, 0.0f, 200.0f, 100.0f);

    const auto inkOf = [&] (juce::Justification justification)
    {
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            text.draw (g, area, justification);
        }
        return inkBounds (image);
    };

    const auto bottomRight = inkOf (juce::Justification::bottomRight);
    EXPECT_GT (bottomRight.getRight(), 190);
    EXPECT_GT (bottomRight.getBottom(), 85);
    EXPECT_GT (bottomRight.getHeight(), 30) << "two lines";
    EXPECT_LT (bottomRight.getHeight(), 42);

    const auto topLeft = inkOf (juce::Justification::topLeft);
    EXPECT_LT (topLeft.getX(), 10);
    EXPECT_LT (topLeft.getY(), 10);

    const auto centred = inkOf (juce::Justification::centred);
    EXPECT_NEAR (centred.getCentreX(), 100, 3);
    EXPECT_NEAR (centred.getCentreY(), 50, 4);
}
