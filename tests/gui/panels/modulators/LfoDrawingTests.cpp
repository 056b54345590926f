/*
 * Renders LFO shapes into off-screen images and judges them by the alpha of chosen pixels or by
 * pixel counts. Some tests call a drawing's paint methods directly with its unit set by hand,
 * while the grid and button tests take snapshots of a component held in a frame that carries the
 * unit. Where two pictures are compared, both come from the same run, so no reference image is
 * stored.
 */
#include "gui/GuiTestSupport.h"
#include "gui/panels/modulators/LfoDrawing.h"
#include "gui/panels/modulators/LfoSelectButton.h"
#include "gui/toolkit/Palette.h"

namespace
{
// 0x20 is 32 of 255. The faintest stripe has about 0.3 × 255 = 77 and still counts as filled,
// while faint blending at an edge does not.
bool filled (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() > 0x20; }

// A painter's picture in a 200 × 100 area at unit 5.
juce::Image paintShape (const std::function<void (LfoDrawing&, juce::Graphics&, juce::Rectangle<float>)>& painter)
{
    LfoDrawing drawing;
    drawing.unit = 5.0f;
    return guitest::render (200, 100, [&] (juce::Graphics& g) { painter (drawing, g, { 0.0f, 0.0f, 200.0f, 100.0f }); });
}

juce::Image shapeAt (int type, double phase)
{
    return paintShape ([=] (LfoDrawing& d, juce::Graphics& g, juce::Rectangle<float> area) { d.drawShape (g, area, Palette::sand, type, phase); });
}
}

TEST (LfoDrawing, SampledAndTableShapesStartWhereTheirPhasePutsThem)
{
    struct Case
    {
        const char* what;
        int type;
        double phase;
        juce::Point<int> filledAt, emptyAt;
    };

    // y grows downwards, so y 5 is near the top. One cycle spans the 200 pixels: a sine from 0.25
    // peaks a quarter of the way along, at x 50, and one from 0 crosses the midline there. The
    // empty points rule out a fill from the bottom edge up: the square is filled at (60, 5) but
    // clear at (60, 95).
    const Case cases[] {
        { "sine at 0.25 starts on the midline, rising", 1, 0.25, { 50, 5 }, { 2, 90 } },
        { "sine at 0 starts at its lowest point", 1, 0.0, { 2, 95 }, { 50, 45 } },
        { "square at 0 holds the top for its first half", 4, 0.0, { 60, 5 }, { 60, 95 } },
        { "square at 0 then holds the bottom", 4, 0.0, { 150, 95 }, { 150, 5 } },
        { "table at 0 starts at the bottom", 11, 0.0, { 1, 98 }, { 1, 5 } },
        { "table at 0 reaches the top at mid-width", 11, 0.0, { 100, 2 }, { 100, 98 } },
        { "table at 0.5 starts at the top", 11, 0.5, { 1, 2 }, { 1, 98 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = shapeAt (c.type, c.phase);
        EXPECT_TRUE (filled (image, c.filledAt.x, c.filledAt.y));
        EXPECT_FALSE (filled (image, c.emptyAt.x, c.emptyAt.y));
    }
}

TEST (LfoDrawing, StripesAreOpaqueOutsideAndFaintestAtTheMidline)
{
    // Index 0 is the outermost of ten stripes and 9 the one at the midline. A lone stripe is first
    // and last at once, and gets full opacity.
    EXPECT_FLOAT_EQ (LfoDrawing::stripeOpacity (0, 10), 1.0f);
    EXPECT_NEAR (LfoDrawing::stripeOpacity (9, 10), 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ (LfoDrawing::stripeOpacity (0, 1), 1.0f);

    const auto square = shapeAt (4, 0.0);
    EXPECT_EQ (square.getPixelAt (60, 1).getAlpha(), 255);
    // y 48 lies just above the midline at 50, so this is the faintest stripe, at about 77 with a
    // margin of 30 either way.
    EXPECT_NEAR (square.getPixelAt (60, 48).getAlpha(), 77, 30);

    // Without a unit nothing is filled, and nothing loops.
    LfoDrawing drawing;
    const auto none = guitest::render (50, 30, [&] (juce::Graphics& g) { drawing.drawSine (g, { 0.0f, 0.0f, 50.0f, 30.0f }, Palette::sand, 0.0); });
    EXPECT_EQ (guitest::countPixels (none, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (LfoDrawing, NoiseIsFixedPerDrawingAndDiffersBetweenDrawings)
{
    LfoDrawing a, b;
    EXPECT_EQ (a.randomValues.size(), 30u);
    // The values exist from construction, before a unit is set, so two drawings can be compared
    // without rendering.
    EXPECT_NE (a.randomValues, b.randomValues);

    for (auto v : a.randomValues)
    {
        EXPECT_GE (v, -0.5f);
        EXPECT_LE (v, 0.5f);
    }

    a.unit = 5.0f;
    const auto first = guitest::render (200, 100, [&] (juce::Graphics& g) { a.drawNoise (g, { 0, 0, 200, 100 }, Palette::sand); });
    // A second paint of the same drawing would differ if painting picked new random values.
    const auto again = guitest::render (200, 100, [&] (juce::Graphics& g) { a.drawNoise (g, { 0, 0, 200, 100 }, Palette::sand); });
    EXPECT_EQ (guitest::countDifferentPixels (first, again), 0);
}

TEST (LfoDrawing, GridBorderAndTypesWithoutAPicture)
{
    guitest::TestEditorFrame frame;
    frame.editorScale.unit = 5.0f;
    LfoDrawing drawing;
    drawing.setBounds (0, 0, 120, 60);
    frame.hold (drawing);

    drawing.type = 0;
    drawing.isSelected = true;
    auto image = guitest::snapshot (drawing);
    EXPECT_TRUE (guitest::pixelNear (image, 1, 30, Palette::sand, 40));
    EXPECT_TRUE (filled (image, 60, 4) || image.getPixelAt (60, 4).getAlpha() > 0);   // first ruled line on y 4
    // Ruled lines may cross this area, so alpha up to 0x40 (64) passes. Even the faintest stripe
    // of a shape, at about 77, would not.
    EXPECT_EQ (guitest::countPixels (image, { 10, 10, 100, 40 }, [] (juce::Colour c) { return c.getAlpha() > 0x40; }), 0);

    drawing.setSize (120, 8);   // too low for a ruled line
    // The selection has to go as well, because its border would leave pixels even without a ruled
    // line.
    drawing.isSelected = false;
    image = guitest::snapshot (drawing);
    EXPECT_EQ (guitest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (LfoDrawing, ShapeButtonDrawsTypes20And21AlikeAndNothingForOff)
{
    guitest::TestEditorFrame frame;
    frame.editorScale.unit = 5.0f;
    LfoSelectButton button;
    button.colour = Palette::sand;
    button.setBounds (0, 0, 200, 100);
    frame.hold (button);

    button.setShape (20);
    const auto table10 = guitest::snapshot (button);
    button.setShape (21);
    const auto table11 = guitest::snapshot (button);
    EXPECT_EQ (guitest::countDifferentPixels (table10, table11), 0);
    // Two blank pictures would also be alike, so at least some of the 20,000 pixels must be
    // filled.
    EXPECT_GT (guitest::countPixels (table10, [] (juce::Colour c) { return c.getAlpha() > 0x20; }), 1000);

    button.setShape (0);
    EXPECT_EQ (guitest::countPixels (guitest::snapshot (button), [] (juce::Colour c) { return c.getAlpha() > 0x20; }), 0);
}
