// The modulation cable: a trail of at most 30 pointer samples, a curve that
// bends against the pointer's motion, drawn in the cable colour, and a new
// sample that repaints only the old and the new curve.
#include "LiveViewTestSupport.h"
#include "gui/editor/LineComponent.h"
#include "gui/toolkit/Palette.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour cableColour { 0x66e71209 };

struct LineFixture : testing::Test
{
    LineFixture()
    {
        line.setBounds (0, 0, 600, 400);
        line.setVisible (true);
    }

    guitest::ScopedGuiScale scale { 1173 };   // the cable is 0.5 × 6.45 pixels thick
    LineComponent line;
};
} // namespace

TEST_F (LineFixture, TheTrailKeepsTheNewestThirtySamplesAndClearingForgetsTrailAndBends)
{
    for (int i = 0; i < 45; ++i)
        line.addPoint ({ 10, 300 }, { 10 + 7 * i, 300 - 3 * i });

    ASSERT_EQ (line.trail.size(), 30u);
    EXPECT_EQ (line.trail.front(), juce::Point<int> (10 + 7 * 15, 300 - 3 * 15)) << "the oldest went first";
    EXPECT_EQ (line.trail.back(), juce::Point<int> (10 + 7 * 44, 300 - 3 * 44));
    EXPECT_LE (line.controlPoints.size(), 30u);
    EXPECT_EQ (line.start, juce::Point<int> (10, 300));

    line.clearPoints();
    EXPECT_TRUE (line.trail.empty());
    EXPECT_TRUE (line.controlPoints.empty());

    const auto empty = guitest::snapshot (line);
    EXPECT_EQ (guitest::countPixels (empty, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0)
        << "without a trail nothing is drawn";
}

TEST_F (LineFixture, APointerMovingRightAt120PixelsPerSampleBendsTheCurve50PixelsLeftOfTheMiddle)
{
    const juce::Point<int> start { 20, 200 };
    line.addPoint (start, { 100, 260 });
    EXPECT_EQ (line.getControlPoint(), juce::Point<int> (60, 230)) << "one sample: the middle";
    EXPECT_TRUE (line.controlPoints.empty());

    for (int i = 1; i <= 4; ++i)
    {
        const juce::Point<int> end { 100 + 120 * i, 260 };
        line.addPoint (start, end);

        const juce::Point<int> mid ((start.x + end.x) / 2, (start.y + end.y) / 2);
        ASSERT_FALSE (line.controlPoints.empty());
        EXPECT_EQ (line.controlPoints.back(), mid - juce::Point<int> (50, 0)) << "sample " << i;
    }

    // The curve itself hangs from the mean of the bends before the newest:
    // (70, 230), (130, 230) and (190, 230).
    EXPECT_EQ (line.getControlPoint(), juce::Point<int> (130, 230));
    EXPECT_EQ (line.controlPoints.size(), 4u);

    // Slower than 100 pixels per sample pulls proportionally less: 40 per
    // sample pulls 50 × 0.4 = 20.
    LineComponent slow;
    slow.addPoint (start, { 100, 260 });
    slow.addPoint (start, { 140, 260 });
    EXPECT_EQ (slow.controlPoints.back(), juce::Point<int> (80 - 20, 230));

    // A pointer that does not move keeps the curve where it was.
    LineComponent still;
    still.addPoint (start, { 300, 100 });
    still.addPoint (start, { 300, 100 });
    EXPECT_TRUE (still.controlPoints.empty());
    EXPECT_EQ (still.getControlPoint(), juce::Point<int> (160, 150));
}

TEST_F (LineFixture, TheCableIsDrawnHalfAUnitThickInTheCableColour)
{
    // A pointer that moved straight along one line leaves a straight cable.
    for (int x = 100; x <= 500; x += 100)
        line.addPoint ({ 100, 200 }, { x, 200 });
    line.clearPoints();
    line.addPoint ({ 100, 200 }, { 500, 200 });

    const auto image = guitest::snapshot (line);
    EXPECT_TRUE (guitest::pixelNear (image, 300, 200, cableColour, 12));
    EXPECT_TRUE (guitest::pixelNear (image, 150, 200, cableColour, 12));
    EXPECT_EQ (image.getPixelAt (300, 205).getAlpha(), 0) << "about 3.2 pixels thick";
    EXPECT_EQ (image.getPixelAt (300, 195).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (90, 200).getAlpha(), 0) << "butt ends";
    EXPECT_EQ (image.getPixelAt (510, 200).getAlpha(), 0);
}

TEST_F (LineFixture, ASampleRepaintsOnlyTheOldAndTheNewCurve)
{
    auto& repaints = liveviews::RepaintRecorder::installOn (line);
    repaints.reset();
    line.addPoint ({ 50, 50 }, { 120, 80 });
    line.addPoint ({ 50, 50 }, { 140, 90 });
    const auto area = repaints.unionOfAreas();

    EXPECT_TRUE (area.contains (juce::Rectangle<int> (50, 50, 90, 40)));
    EXPECT_LT (area.getWidth() * area.getHeight(), 150 * 100) << area.toString();
    EXPECT_EQ (repaints.offMessageThread, 0);

    repaints.reset();
    line.clearPoints();
    EXPECT_TRUE (repaints.unionOfAreas().contains (juce::Rectangle<int> (50, 50, 90, 40)))
        << "clearing takes the drawn curve away";
}
