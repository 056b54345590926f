// The waveform drawings: where each curve turns as its shape moves, how the
// banded fill starts, and the names the selector shows.
#include "gui/GuiTestSupport.h"
#include "gui/panels/oscillators/WaveformIcons.h"
#include "gui/toolkit/Palette.h"

#include <vector>

using namespace WaveformIcons;

namespace
{
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });
    return points;
}

// The x where the curve is lowest on screen (largest y).
float xOfTrough (const juce::Path& path)
{
    auto points = pointsOf (path);
    auto lowest = points.front();
    for (auto point : points)
        if (point.y > lowest.y)
            lowest = point;
    return lowest.x;
}

const juce::Rectangle<float> area { 10.0f, 5.0f, 100.0f, 40.0f };
} // namespace

TEST (WaveformIcons, CurvesTurnWhereTheirShapePutsThem)
{
    // Pulse: at 0 the high part has no width, at 1 the low part has none.
    auto pulse = pointsOf (pulsePath (area, 0.0f));
    ASSERT_EQ (pulse.size(), 6u);
    EXPECT_FLOAT_EQ (pulse[2].x, area.getX());
    EXPECT_FLOAT_EQ (pulse[3].x, area.getX());
    pulse = pointsOf (pulsePath (area, 1.0f));
    EXPECT_FLOAT_EQ (pulse[3].x, area.getRight());

    struct TriangleCase { float shape, peak, trough; };
    for (const auto& c : { TriangleCase { 0.0f, 0.0f, 0.0f }, TriangleCase { 0.5f, 25.0f, 75.0f },
                           TriangleCase { 1.0f, 100.0f, 100.0f } })
    {
        SCOPED_TRACE (c.shape);
        const auto triangle = pointsOf (trianglePath (area, c.shape));
        ASSERT_EQ (triangle.size(), 4u);
        EXPECT_FLOAT_EQ (triangle[1].x, area.getX() + c.peak);
        EXPECT_FLOAT_EQ (triangle[1].y, area.getY());
        EXPECT_FLOAT_EQ (triangle[2].x, area.getX() + c.trough);
        EXPECT_FLOAT_EQ (triangle[2].y, area.getBottom());
    }

    // The variable sine reaches its trough at 30 % of the width for shape 0
    // and at 70 % for shape 1.
    EXPECT_NEAR (xOfTrough (variableSinePath (area, 0.0f)), area.getX() + 30.0f, 1.0f);
    EXPECT_NEAR (xOfTrough (variableSinePath (area, 1.0f)), area.getX() + 70.0f, 1.0f);

    // The square goes high for the first half and low for the second.
    const auto square = pointsOf (squarePath (area));
    ASSERT_EQ (square.size(), 6u);
    EXPECT_EQ (square[2], juce::Point<float> (area.getCentreX(), area.getY()));
    EXPECT_EQ (square[4], juce::Point<float> (area.getRight(), area.getBottom()));
}

TEST (WaveformIcons, NoiseDiffersEveryTimeAndStaysInItsBox)
{
    const auto first = pointsOf (noisePath (area, 0.0f));
    const auto second = pointsOf (noisePath (area, 0.0f));
    ASSERT_EQ (first.size(), second.size());
    EXPECT_NE (first, second);
    for (auto point : first)
        EXPECT_TRUE (point.x >= area.getX() && point.x < area.getRight());
}

TEST (WaveformIcons, BandsFillOnlyPathsTallerThanThreeBandsFromTheTopOfTheArea)
{
    const auto alphaAt = [] (float bandHeight, int x, int y)
    {
        const auto image = guitest::render (120, 60, [bandHeight] (juce::Graphics& g)
        {
            fillWaveformBands (g, squarePath (area), area, Palette::cyan, bandHeight);
        });
        return image.getPixelAt (x, y).getAlpha();
    };

    // 40 high in bands of 10: four bands, two per half; the outer ones opaque.
    EXPECT_EQ (alphaAt (10.0f, 30, 7), 255);
    // In bands of 14: three bands, so no fill at all.
    EXPECT_EQ (alphaAt (14.0f, 30, 7), 0);
    // In bands of 5: eight bands, faintest next to the middle line.
    EXPECT_LT (alphaAt (5.0f, 30, 22), 120);
    EXPECT_GT (alphaAt (5.0f, 30, 22), 0);
    // Nothing is filled where the curve is on the other side of the middle.
    EXPECT_EQ (alphaAt (5.0f, 90, 7), 0);
}

TEST (WaveformIcons, NamesCaptionsAndMenuShapes)
{
    struct Case { int waveform; const char* name; const char* caption; const char* captionName; float shape; };
    const Case cases[] {
        { 1, "Sine Wave", "SINE", "SINE", 0.0f },
        { 2, "Sawtooth Wave", "SAW", "SAW", 0.0f },
        { 3, "Variable Sine Wave", "VAR-SINE", "VAR-SINE", 0.5f },
        { 4, "Triangle Wave", "TRIANGLE", "TRIANGLE", 0.5f },
        { 5, "Square Wave", "SQUARE", "SQUARE", 0.0f },
        { 6, "Pulse Wave", "PULSE", "PULSE", 0.25f },
        { 7, "Square Saw Wave", "SAW-SQUARE", "SQUARE-SAW", 0.25f },
        { 8, "Random Noise Wave", "NOISE", "NOISE", 0.25f },
        { 0, "Unknown Wave", "", "", 0.0f },
        { 9, "Unknown Wave", "", "", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.waveform);
        EXPECT_EQ (waveformName (c.waveform), c.name);
        EXPECT_EQ (waveformCaption (c.waveform), c.caption);
        EXPECT_EQ (waveformCaptionName (c.waveform), c.captionName);
        EXPECT_EQ (menuShape (c.waveform), c.shape);
    }
}
