/*
 * Paints one LFO shape as a curve whose space to the midline is filled with stripes. paint stores
 * the unit, rules the background and passes the type to drawShape, which picks a routine; each of
 * these builds a path and ends in fillShape. The sine, saw, triangle, square and table shapes
 * start at the given phase, while the noise, step, drift and bump pictures ignore it. The noise
 * uses random values drawn once in the constructor, so it looks the same at each repaint.
 */
#include "gui/panels/modulators/LfoDrawing.h"

#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

#include <cmath>
#include <random>

namespace
{
// A phase outside 0 … 1 (a corrupt preset) would index before the samples.
double wrapPhase (double phase)
{
    // Infinity and NaN have no fractional part to keep, and converting them to an index would be
    // undefined.
    if (! std::isfinite (phase))
        return 0.0;

    // floor rounds downwards, so negative phases wrap too: -0.25 gives 0.75, and 1.0 gives 0.
    return phase - std::floor (phase);
}
}

LfoDrawing::LfoDrawing()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    generateRandomValues();
}

LfoDrawing::~LfoDrawing() = default;

void LfoDrawing::generateRandomValues()
{
    std::random_device device;
    std::mt19937 generator (device());

    // Scales the generator's 32 bits to -0.5 … 0.5: 3221225472 is three quarters of the range and
    // gives 0.25. push_back appends, so a second call would lengthen the noise instead of
    // replacing it.
    for (int i = 0; i < numRandomValues; ++i)
        randomValues.push_back ((float) generator() * (1.0f / 4294967296.0f) - 0.5f);
}

void LfoDrawing::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick (type);
}

void LfoDrawing::paint (juce::Graphics& g)
{
    // The shape routines pass this member on to fillShape, so it has to be set before drawShape is
    // called.
    unit = EditorContext::scaleOf (*this).unit;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> area (4.0f, 4.0f, juce::jmax (w - 8.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f));

    // With a unit of 0 the loop below would never advance.
    if (area.getBottom() > 4.0f && unit > 0.0f)
    {
        g.setColour (Palette::grey.withAlpha ((juce::uint8) 0x33));

        for (auto y = 4.0f; y < area.getBottom(); y += unit)
            g.drawLine (4.0f, y, area.getRight(), y, unit * 0.25f);
    }

    if (type >= 1 && type <= 20)
        drawShape (g, area, Palette::sand, type, (double) phase);

    if (isSelected)
    {
        g.setColour (Palette::sand);
        // The limit of 2 keeps the frame's size from going negative on a component smaller than
        // its own inset.
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (w, 2.0f) - 2.0f, juce::jmax (h, 2.0f) - 2.0f), 1.0f);
    }
}

void LfoDrawing::drawShape (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, int t, double shapePhase)
{
    switch (t)
    {
        case 1:  drawSine (g, area, colour, shapePhase); return;
        case 2:  drawSaw (g, area, colour, shapePhase); return;
        case 3:  drawTriangle (g, area, colour, shapePhase); return;
        case 4:  drawSquare (g, area, colour, shapePhase); return;
        case 5:  drawNoise (g, area, colour); return;
        case 6:  drawSampleAndHold (g, area, colour); return;
        case 7:  drawDriftTriangle (g, area, colour); return;
        case 8:  drawNormalSampleAndHold (g, area, colour); return;
        case 9:  drawCauchySampleAndHold (g, area, colour); return;
        case 10: drawSineSpeedVariable (g, area, colour); return;
        default: break;
    }

    // Type 11 takes curve 2 and type 20 takes curve 11; the limit makes type 21 share that last
    // curve.
    if (t >= 11 && t <= 21)
    {
        // The table shapes bend along the envelope curves from "EaseInSine" on.
        curveTable = tableGenerator.calcLookupTable (juce::jmin (t - 9, 11));
        drawTable (g, area, colour, shapePhase);
    }
}

// Builds the path from one sample per whole pixel of width. value (i, n) returns the y of sample i
// out of n in one cycle, and the samples are read in a circle from the start index, so a phase
// change slides the curve sideways.
void LfoDrawing::drawSampled (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, double shapePhase,
                              double offset, const std::function<float (int, int)>& value)
{
    const int n = (int) area.getWidth();
    juce::Path path;

    if (n > 0)
    {
        // The offset moves the starting point back within the cycle. At phase 0 with an offset of
        // 0.25, o becomes 0.75, so with n = 100 the left edge shows sample 75.
        auto o = wrapPhase (shapePhase) - offset;
        if (o < 0.0)
            o += 1.0;
        // Adding 1 to a tiny negative o can round to exactly 1, which would give the index n; the
        // remainder brings it back to 0.
        const int s = ((int) ((double) n * o)) % n;

        for (int j = 0; j < n; ++j)
        {
            // Dividing by n spreads the points over a fractional width: at 100.6 pixels, 100
            // samples lie 1.006 apart.
            const juce::Point<float> p (area.getX() + (float) j * area.getWidth() / (float) n, value ((s + j) % n, n));
            if (j == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
    }

    fillShape (g, path, area, colour, unit);
}

void LfoDrawing::drawSine (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, double shapePhase)
{
    const auto ay = area.getY(), ah = area.getHeight();
    drawSampled (g, area, colour, shapePhase, 0.25, [=] (int i, int n)
    {
        // y grows downwards, hence the minus: a quarter of the way through the cycle the curve is
        // at the top of the area.
        return ay + 0.5f * ah - 0.5f * ah * std::sin (juce::MathConstants<float>::twoPi * (float) i / (float) n);
    });
}

void LfoDrawing::drawSaw (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, double shapePhase)
{
    const auto ay = area.getY(), ah = area.getHeight();
    // The tiny offset starts phase 0 on the last sample: with n = 100, o is 0.9999 and s is 99.
    // The curve begins near the bottom and jumps to the top, so the steep edge is visible at the
    // left. The square uses the same offset for its own edge.
    drawSampled (g, area, colour, shapePhase, 0.0001, [=] (int i, int n)
    {
        const auto p = (float) i / (float) n;
        return (ay + ah) - (1.0f - p) * ah;
    });
}

void LfoDrawing::drawTriangle (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, double shapePhase)
{
    const auto ay = area.getY(), ah = area.getHeight();
    drawSampled (g, area, colour, shapePhase, 0.25, [=] (int i, int n)
    {
        const auto p = (float) i / (float) n;
        const auto m = ay + 0.5f * ah;
        // The three pieces meet: midline to top at 0.25, top to bottom at 0.75, and back to the
        // midline at 1. With the offset of 0.25, phase 0 starts at the bottom.
        if (p < 0.25f)
            return m - 2.0f * ah * p;
        if (p < 0.75f)
            return ay + 2.0f * ah * (p - 0.25f);
        return (ay + ah) - 2.0f * ah * (p - 0.75f);
    });
}

void LfoDrawing::drawSquare (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, double shapePhase)
{
    const auto ay = area.getY(), ah = area.getHeight();
    drawSampled (g, area, colour, shapePhase, 0.0001, [=] (int i, int n)
    {
        return (float) i / (float) n < 0.5f ? ay : ay + ah;
    });
}

void LfoDrawing::drawNoise (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto m = area.getY() + 0.5f * area.getHeight();
    const auto N = (float) randomValues.size();
    juce::Path path;
    path.startNewSubPath (area.getX(), m);

    // Values up to 0.5 times 0.75 keep the noise within 0.375 of the height on either side of the
    // midline.
    for (size_t i = 0; i < randomValues.size(); ++i)
        path.lineTo (area.getX() + (float) i * area.getWidth() / N, m + 0.75f * area.getHeight() * randomValues[i]);

    fillShape (g, path, area, colour, unit);
}

void LfoDrawing::drawSampleAndHold (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto ax = area.getX(), aw = area.getWidth(), m = area.getY() + 0.5f * area.getHeight();
    const float levels[] { 0.5f, -0.75f, 0.33f, 0.8f, -0.23f };
    const auto d = aw / 5.0f;
    juce::Path path;
    path.startNewSubPath (ax, m);

    for (int k = 0; k < 5; ++k)
    {
        // Two points at one height make a flat step, and the next step's first point adds the
        // vertical jump. The level scales m itself: with m = 44, a level of 0.5 gives y = 22 and
        // -0.75 gives 77.
        path.lineTo (ax + (float) k * d, m * (1.0f - levels[k]));
        path.lineTo (ax + (float) (k + 1) * d, m * (1.0f - levels[k]));
    }

    path.lineTo (ax + aw, m);
    fillShape (g, path, area, colour, unit);
}

void LfoDrawing::drawDriftTriangle (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    const auto ax = area.getX(), aw = area.getWidth(), m = area.getY() + 0.5f * area.getHeight();
    const double fractions[] { 0.0, 0.2, 0.4, 0.41, 0.8 };
    const float levels[] { 0.5f, -0.75f, -0.1f, 0.8f, -0.23f };
    juce::Path path;
    path.startNewSubPath (ax, m);

    // The added tenth puts the points at 10, 30, 50, 51 and 90 percent of the width; the pair at
    // 50 and 51 draws the sudden jump.
    for (int k = 0; k < 5; ++k)
        path.lineTo ((float) (fractions[k] * (double) aw + (double) ax) + aw / 10.0f, m * (1.0f - levels[k]));

    path.lineTo (ax + aw, m);
    fillShape (g, path, area, colour, unit);
}

// Draws one bump per width, upwards for a positive level. levels needs at least as many entries as
// widths, and widths that add up to 1 end the path at the right edge.
void LfoDrawing::drawBumps (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour,
                            const std::vector<float>& widths, const std::vector<float>& levels)
{
    const auto m = area.getY() + 0.5f * area.getHeight();
    auto x0 = area.getX();
    juce::Path path;
    path.startNewSubPath (x0, m);

    for (size_t k = 0; k < widths.size(); ++k)
    {
        const auto wk = widths[k] * area.getWidth();
        // A cubic curve reaches 4/9 of the way to this control point, which is why the level is
        // doubled: with m = 44 and a level of 1, the bump rises about 39 and peaks near y = 5.
        path.cubicTo (x0, m, x0 + wk / 2.0f, m - 2.0f * levels[k] * m, x0 + wk, m);
        x0 += wk;
    }

    fillShape (g, path, area, colour, unit);
}

void LfoDrawing::drawNormalSampleAndHold (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    drawBumps (g, area, colour, { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f }, { 0.15f, -0.33f, 0.8f, -0.2f, 0.08f });
}

void LfoDrawing::drawCauchySampleAndHold (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    drawBumps (g, area, colour, { 0.2f, 0.2f, 0.2f, 0.2f, 0.2f }, { 0.03f, -0.08f, 0.33f, -0.9f, 0.06f });
}

void LfoDrawing::drawSineSpeedVariable (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    drawBumps (g, area, colour, { 0.3f, 0.15f, 0.1f, 0.1f, 0.1f, 0.05f, 0.05f, 0.025f, 0.025f, 0.1f },
               { 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f });
}

void LfoDrawing::drawTable (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, double shapePhase)
{
    if (curveTable == nullptr)
        return;

    constexpr int half = 4096, size = 2 * half;
    const auto ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    const auto& T = *curveTable;
    std::vector<float> b ((size_t) size);

    for (int i = 0; i < half; ++i)
    {
        b[(size_t) i] = (ay + ah) - ah * T ((float) i);
        // The second half mirrors the first, so both ends of the cycle hold entry 0 of the table
        // and the curve wraps without a jump.
        b[(size_t) (half + i)] = (ay + ah) - ah * T ((float) (half - 1 - i));
    }

    // Phase 0.25 starts at sample 2048. A tiny negative phase can wrap to exactly 1, and the
    // remainder turns 8192 into 0.
    const int s = ((int) (wrapPhase (shapePhase) * half * 2)) % size;
    juce::Path path;
    path.preallocateSpace (3 * size);

    for (int i = 0; i < size; ++i)
    {
        const juce::Point<float> p (ax + (float) i * aw / (float) size, b[(size_t) ((s + i) % size)]);
        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }

    // A table value outside 0 … 1 would leave the area; clamping flattens it against the edge.
    fillShape (g, FilterSelectButton::clampCurveToArea (path, area), area, colour, unit);
}

float LfoDrawing::stripeOpacity (int j, int nU)
{
    // A single stripe each side has no gradient to show: it stays opaque.
    if (nU <= 1)
        return 1.0f;

    // The square root makes the fade quickest at the outer edge: with five stripes, j = 0 gives 1,
    // j = 1 gives 0.65 and j = 4 gives 0.3.
    return 1.0f - 0.7f * std::sqrt ((float) j / (float) (nU - 1));
}

void LfoDrawing::fillShape (juce::Graphics& g, const juce::Path& curve, juce::Rectangle<float> area, juce::Colour colour,
                            float unit)
{
    // Written as a negation so that a NaN unit is refused along with zero and negative ones.
    if (! (unit > 0.0f) || curve.isEmpty())
        return;

    const auto ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    const auto H = 0.5f * ah;
    const auto midline = ay + H;

    auto region = curve;
    const auto bounds = curve.getBounds();
    // Closing along the midline encloses the space between it and the curve, above and below
    // alike; the path's non-zero winding fills both sides.
    region.lineTo (bounds.getRight(), midline);
    region.lineTo (bounds.getX(), midline);
    region.closeSubPath();

    const int nU = (int) std::ceil (H / unit);
    const int nL = (int) std::ceil ((ah - H) / unit);

    // Every stripe shares one clip: a curve of thousands of points makes a
    // large edge table, built once per paint rather than once per stripe.
    juce::Graphics::ScopedSaveState state (g);
    // The saved state lifts this clip on return, so paint can still draw the selection frame
    // around the whole component.
    g.reduceClipRegion (region);

    for (int k = 0; k < nU + nL; ++k)
    {
        // The stripes mirror around the middle: with five a side, k = 0 … 4 gives j = 0 … 4 and k
        // = 5 … 9 gives 4 … 0, strongest at the top and bottom edges.
        const auto opacity = k < nU ? stripeOpacity (k, nU) : stripeOpacity (nU - 1 - (k - nU), nU);
        const auto yk = ay + (float) k * unit;
        g.setColour (colour.withAlpha (opacity));

        if (k < nU)
        {
            // Stripes overlap by 1/8 unit to hide seams. The first would start above the area, so
            // its top is held at ay and its height loses the same amount: at ay = 4 and a unit of
            // 8 it runs from 4 to 12.5.
            const auto top = juce::jmax (yk - unit / 16.0f, ay);
            g.fillRect (juce::Rectangle<float> (ax, top, aw, 1.125f * unit - juce::jmax (0.0f, ay - (yk - unit / 16.0f))));
        }
        else
        {
            const auto top = yk - unit / 16.0f;
            g.fillRect (juce::Rectangle<float> (ax, top, aw, std::abs (1.125f * unit - juce::jmax (0.0f, yk + 1.125f * unit - (ay + ah)))));
        }
    }
}
