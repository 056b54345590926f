/*
 * Checks the envelope drawing on its own, without processor or parameters: fields are set
 * directly, then either the computed segment widths or the pixels of a snapshot are compared. The
 * striped fill is tested separately through the static function of `FilterSelectButton`. A shape
 * has to be set before drawing, since without a curve table nothing appears.
 */
#include "gui/GuiTestSupport.h"
#include "gui/panels/modulators/ADSRVisuals.h"
#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/Palette.h"

namespace
{
// Compares red with blue instead of matching the exact colour, so faded stripes of the fill still
// count.
bool isSand (juce::Colour c) { return c.getAlpha() > 0x10 && c.getRed() > c.getBlue() + 40; }

// The frame lives only for this call, so the drawing is taken out of it before returning and the
// same object can be drawn again.
juce::Image draw (ADSRVisuals& v, int w, int h, float unit = 5.0f)
{
    guitest::TestEditorFrame frame;
    frame.editorScale.unit = unit;
    v.setBounds (0, 0, w, h);
    frame.hold (v);
    auto image = guitest::snapshot (v);
    frame.removeChildComponent (&v);
    return image;
}
}

TEST (ADSRVisuals, SegmentWidthsFollowTheTimesOnALogScale)
{
    struct Case
    {
        float attack, decay, sustain, release;
        float a, d, s, r;
    };

    // Sustain takes what the three times leave over: 100 - 3 × 22.95 = 31.15. In the second row
    // the times alone need 192.75, so sustain stays at its minimum of 5 and the total exceeds the
    // width.
    const Case cases[] {
        { 1.5f, 1.5f, 0.5f, 1.5f, 22.95f, 22.95f, 31.15f, 22.95f },
        { 12.0f, 12.0f, 0.5f, 12.0f, 64.25f, 64.25f, 5.0f, 64.25f },   // sustain held at 0.05 w
        { 0.0001f, 0.0f, 0.5f, 0.001f, 0.0f, 0.0f, 100.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attack);
        ADSRVisuals v;
        v.attack = c.attack;
        v.decay = c.decay;
        v.sustain = c.sustain;
        v.release = c.release;
        const auto w = v.segmentWidths (100.0f);
        EXPECT_NEAR (w.attack, c.a, 0.05f);
        EXPECT_NEAR (w.decay, c.d, 0.05f);
        EXPECT_NEAR (w.sustain, c.s, 0.05f);
        EXPECT_NEAR (w.release, c.r, 0.05f);
    }
}

TEST (ADSRVisuals, FullSustainKeepsTheDecayOnTopAndNoTableDrawsNothing)
{
    ADSRVisuals v;
    v.colour = Palette::sand;
    v.setShape (1);
    v.attack = 1.5f;
    v.decay = 1.5f;
    // At full sustain the decay has nowhere to fall. At width 200 attack and decay take about 45.9
    // each, so the decay runs from 46 to 92 and the sampled columns lie inside it.
    v.sustain = 1.0f;
    v.release = 1.5f;
    const auto full = draw (v, 200, 100);

    // Along the decay (x 50 … 90) the outline stays on the top row.
    for (int x = 52; x < 88; x += 6)
        EXPECT_TRUE (isSand (full.getPixelAt (x, 0))) << x;

    // Shape 1 is still loaded at the start, so an invalid number has to clear the old table and
    // not merely leave it in place.
    for (int type : { 0, 14, -3 })
    {
        SCOPED_TRACE (type);
        v.setShape (type);
        EXPECT_EQ (v.curveTable, nullptr);
        EXPECT_EQ (guitest::countPixels (draw (v, 200, 100), isSand), 0);
    }
}

TEST (ADSRVisuals, StripesFadeOnePerUnitOfHeight)
{
    // h 50 at unit 7.7: seven stripes, the last at alpha 1/7 (byte 36).
    juce::Path square;
    square.startNewSubPath (0.0f, 0.0f);
    square.lineTo (40.0f, 0.0f);
    square.lineTo (40.0f, 50.0f);

    const auto image = guitest::render (40, 50, [&] (juce::Graphics& g)
    {
        FilterSelectButton::fillAndStrokeCurve (g, square, Palette::sand, { 0.0f, 0.0f, 40.0f, 50.0f }, 7.7f);
    });

    EXPECT_EQ (image.getPixelAt (20, 2).getAlpha(), 255);
    const auto lastStripe = image.getPixelAt (30, 48).getAlpha();
    // 50 / 7.7 ≈ 6.5, so the seventh stripe is a partial one and row 48 falls inside it; 255 / 7 ≈
    // 36.
    EXPECT_NEAR (lastStripe, 36, 8);
}

TEST (ADSRVisuals, UnitZeroDrawsWithoutLooping)
{
    ADSRVisuals v;
    v.setShape (3);
    // Height divided by a unit of 0 gives no finite number of stripes. That the call returns at
    // all is the main thing tested.
    EXPECT_NO_FATAL_FAILURE (draw (v, 120, 60, 0.0f));
}
