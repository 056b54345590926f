/*
 * Turns a waveform number and a shape value into a small drawing of one period inside a rectangle.
 * drawWaveform picks the painter, the painter has its path function build the curve, and
 * strokeAndFill strokes that curve and passes it to fillWaveformBands for the shading. A separate
 * table, indexed by the same numbers, supplies names, captions and menu shapes. Nothing is kept
 * between calls.
 */
#include "gui/panels/oscillators/WaveformIcons.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace WaveformIcons
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The path stays open, so stroking it draws no line along the middle; fillWaveformBands closes a
// copy of its own.
juce::Path polyline (juce::Point<float> start, std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    path.startNewSubPath (start);
    for (auto point : points)
        path.lineTo (point);
    return path;
}

// The fill takes only the hue from faint: each band sets its own alpha, so 0x66 governs the stroke
// alone.
void strokeAndFill (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, juce::Colour colour,
                    float thickness, float bandHeight)
{
    const auto faint = colour.withAlpha ((juce::uint8) 0x66);
    g.setColour (faint);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    fillWaveformBands (g, path, area, faint, bandHeight);
}

struct Entry
{
    const char* name;
    const char* caption;
    const char* captionName;
    float menuShape;
};

// Waveform n sits at index n - 1, so the order here must stay in step with the cases of
// drawWaveform. Menu shapes of 0 belong to the waveforms whose painters take no shape.
constexpr std::array<Entry, 8> entries { {
    { "Sine Wave", "SINE", "SINE", 0.0f },
    { "Sawtooth Wave", "SAW", "SAW", 0.0f },
    { "Variable Sine Wave", "VAR-SINE", "VAR-SINE", 0.5f },
    { "Triangle Wave", "TRIANGLE", "TRIANGLE", 0.5f },
    { "Square Wave", "SQUARE", "SQUARE", 0.0f },
    { "Pulse Wave", "PULSE", "PULSE", 0.25f },
    { "Square Saw Wave", "SAW-SQUARE", "SQUARE-SAW", 0.25f },
    { "Random Noise Wave", "NOISE", "NOISE", 0.25f },
} };

const Entry* entryOf (int waveform)
{
    return waveform >= 1 && waveform <= 8 ? &entries[(size_t) waveform - 1] : nullptr;
}
} // namespace

// Samples the sine every 0.01 radian whatever the width: i runs from 0 to 628, so the last point
// is at 6.28, a hair left of the right edge. The sine is subtracted because y grows downwards; at
// a quarter period the curve touches the top of the area.
juce::Path sinePath (juce::Rectangle<float> a)
{
    const auto cy = a.getY() + a.getHeight() / 2.0f;
    juce::Path path;
    path.startNewSubPath (a.getX(), cy);
    for (int i = 0; (float) i * 0.01f <= twoPi; ++i)
    {
        const auto t = (float) i * 0.01f;
        path.lineTo (a.getX() + t * a.getWidth() / twoPi, cy - 0.5f * a.getHeight() * std::sin (t));
    }
    return path;
}

juce::Path sawPath (juce::Rectangle<float> a)
{
    const auto cy = a.getCentreY();
    const auto m = a.getX() + a.getWidth() / 2.0f;
    return polyline ({ a.getX(), cy }, { { m, a.getY() }, { m, a.getBottom() }, { a.getRight(), cy } });
}

// Joins two smoothstep curves, one falling from top to bottom over the share b of the width and
// one rising back over the rest. Shape 0 gives b = 0.3, 0.5 gives an even 0.5 and 1 gives 0.7, so
// for shapes from 0 to 1 neither part shrinks to nothing. Halfway through a part u is 0.5, the
// smoothstep is 0.5 and r is 0, the middle line.
juce::Path variableSinePath (juce::Rectangle<float> a, float shape)
{
    const auto cy = a.getY() + a.getHeight() / 2.0f;
    const auto b = 0.3f + 0.4f * shape;
    juce::Path path;
    path.startNewSubPath (a.getX(), a.getY());
    for (int i = 0; (float) i <= a.getWidth(); ++i)
    {
        const auto p = twoPi * (float) i / a.getWidth();
        float r;
        if (p < twoPi * b)
        {
            const auto u = p / (twoPi * b);
            r = 1.0f - 2.0f * (3.0f - 2.0f * u) * u * u;
        }
        else
        {
            const auto u = (p - twoPi * b) / (twoPi * (1.0f - b));
            r = 2.0f * (3.0f - 2.0f * u) * u * u - 1.0f;
        }
        path.lineTo (a.getX() + (float) i, cy - 0.5f * a.getHeight() * r);
    }
    return path;
}

// Moves peak and trough along the width with v. At 0.5 they lie at a quarter and three quarters,
// the even triangle; at 0.25 at 0.125 and 0.375; at 0.75 at 0.625 and 0.875. At 0 both meet at the
// left edge and at 1 at the right, which leaves a ramp. The two formulas agree at 0.5, so the
// shape moves without a jump.
juce::Path trianglePath (juce::Rectangle<float> a, float v)
{
    const auto w = a.getWidth();
    const auto peak = v <= 0.5f ? 0.5f * w * v : 0.25f * w + 1.5f * w * (v - 0.5f);
    const auto trough = v <= 0.5f ? 1.5f * w * v : 0.75f * w + 0.5f * w * (v - 0.5f);
    const auto cy = a.getY() + a.getHeight() / 2.0f;
    return polyline ({ a.getX(), cy }, { { a.getX() + peak, a.getY() }, { a.getX() + trough, a.getBottom() },
                                         { a.getRight(), cy } });
}

juce::Path squarePath (juce::Rectangle<float> a)
{
    const auto cy = a.getY() + a.getHeight() / 2.0f;
    juce::Path path;
    path.startNewSubPath (a.getX(), cy);
    auto x = a.getX();
    auto level = a.getY();
    while (x < a.getRight())
    {
        path.lineTo (x, level);
        x += a.getWidth() / 2.0f;
        path.lineTo (x, level);
        // The exact float comparison holds because level is only ever assigned one of these two
        // values.
        level = level == a.getY() ? a.getBottom() : a.getY();
        if (! (a.getWidth() > 0.0f))
            break;
    }
    path.lineTo (a.getRight(), cy);
    return path;
}

// v is the share of the period spent high: 0.25 in an area 40 wide puts the falling edge 10 from
// the left.
juce::Path pulsePath (juce::Rectangle<float> a, float v)
{
    const auto cy = a.getY() + a.getHeight() / 2.0f;
    const auto edge = a.getX() + v * a.getWidth();
    return polyline ({ a.getX(), cy }, { { a.getX(), a.getY() }, { edge, a.getY() }, { edge, a.getBottom() },
                                         { a.getRight(), a.getBottom() }, { a.getRight(), cy } });
}

// Blends from saw to square: d lifts the start and lowers the end by v times half the height. At v
// = 0 this is the curve of sawPath, at 1 both halves are flat; 0.25 in an area 40 high gives d =
// 5.
juce::Path sawSquarePath (juce::Rectangle<float> a, float v)
{
    const auto cy = a.getY() + a.getHeight() / 2.0f;
    const auto d = v * a.getHeight() / 2.0f;
    const auto m = a.getX() + a.getWidth() / 2.0f;
    return polyline ({ a.getX(), cy }, { { a.getX(), cy - d }, { m, a.getY() }, { m, a.getBottom() },
                                         { a.getRight(), cy + d }, { a.getRight(), cy } });
}

juce::Path noisePath (juce::Rectangle<float> a, float v)
{
    // A new curve on every repaint: noise never looks the same twice.
    std::random_device device;
    std::mt19937 generator (device());
    const auto amount = juce::jlimit (0.01f, 1.0f, v);
    const auto cy = a.getY() + a.getHeight() / 2.0f;
    const auto step = a.getWidth() / 125.0f;

    juce::Path path;
    path.startNewSubPath (a.getX(), cy);
    // Without a positive width there is nothing to step through, and the path holds only its start
    // point.
    if (! (step > 0.0f))
        return path;

    for (auto x = a.getX() + step; x < a.getRight(); x += step)
    {
        // Scales the generator's 32 bits to the range 0 to 1, which r spreads over the full
        // height.
        const auto u = (float) ((double) generator() * 0x1p-32);
        const auto r = cy - a.getHeight() / 2.0f + u * a.getHeight();
        const auto d = (x - a.getX()) / a.getWidth();
        // The added term bends the noise: it is 0 at the left edge and the middle, slightly
        // upwards between them, and grows downwards to half the height times amount at the right
        // edge.
        path.lineTo (x, r + d * (d - 0.5f) * a.getHeight() * amount);
    }
    return path;
}

void drawSineIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float u)
{
    strokeAndFill (g, sinePath (a), a, c, t, u);
}

void drawSawIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float u)
{
    strokeAndFill (g, sawPath (a), a, c, t, u);
}

void drawVariableSineIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float v, float u)
{
    strokeAndFill (g, variableSinePath (a, v), a, c, t, u);
}

void drawTriangleIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float v, float u)
{
    strokeAndFill (g, trianglePath (a, v), a, c, t, u);
}

void drawSquareIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float u)
{
    strokeAndFill (g, squarePath (a), a, c, t, u);
}

void drawPulseIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float v, float u)
{
    strokeAndFill (g, pulsePath (a, v), a, c, t, u);
}

void drawSawSquareIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float v, float u)
{
    strokeAndFill (g, sawSquarePath (a, v), a, c, t, u);
}

void drawNoiseIcon (juce::Graphics& g, juce::Rectangle<float> a, juce::Colour c, float t, float v, float u)
{
    strokeAndFill (g, noisePath (a, v), a, c, t, u);
}

// Count and middle come from the bounds of the path, while the bands are stacked from the top of
// area, so the shading lines up for curves that span the area's height.
void fillWaveformBands (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, juce::Colour colour,
                        float bandHeight)
{
    const auto bounds = path.getBounds();
    if (! (bandHeight > 0.0f))
        return;

    const auto mid = bounds.getY() + bounds.getHeight() / 2.0f;
    const auto count = (int) std::ceil (bounds.getHeight() / bandHeight);
    const auto half = count / 2;
    // Also keeps half - 1, the divisor below, from being 0.
    if (half <= 1)
        return;

    // Running back along the middle line encloses just the space between curve and middle, on both
    // sides of it.
    auto outline = path;
    outline.lineTo (bounds.getRight(), mid);
    outline.lineTo (bounds.getX(), mid);
    outline.closeSubPath();

    // Strengths from the outside to the middle. For 8 bands half is 4 and the values are 1, 0.60,
    // 0.43 and 0.30.
    std::vector<float> upper ((size_t) half);
    for (int i = 0; i < half; ++i)
        upper[(size_t) i] = 1.0f - 0.7f * std::sqrt ((float) i / (float) (half - 1));

    const auto y = area.getY();
    const auto bottom = area.getBottom();
    const auto e = bandHeight / 16.0f;

    for (int k = 0; k < count; ++k)
    {
        // The lower half reads the table backwards. With 9 bands the last index would be 3 - 4 =
        // -1, so it is held at 0 and that band is opaque too.
        const auto t = k < half ? upper[(size_t) k] : upper[(size_t) juce::jmax (half - 1 - (k - half), 0)];
        const auto alpha = t <= 0.0f ? 0 : t >= 1.0f ? 255 : juce::roundToInt (t * 255.0f);
        const auto top = y + (float) k * bandHeight;

        juce::Rectangle<float> band;
        // Each band reaches e beyond its slot above and below, so neighbours overlap by an eighth
        // of a band and leave no seam. The first one starts at the top of area instead, and one
        // that would pass the bottom is shortened.
        if (mid > top)
        {
            const auto o = top - e < y ? y - (top - e) : 0.0f;
            band = { area.getX(), juce::jmax (top - e, y), area.getWidth(), bandHeight + 2.0f * e - o };
        }
        else
        {
            const auto overshoot = (top + bandHeight + 2.0f * e) - bottom;
            const auto o = overshoot > 0.0f ? overshoot : 0.0f;
            band = { area.getX(), top - e, area.getWidth(), std::abs (bandHeight + 2.0f * e - o) };
        }

        // Restores the clip after each band; otherwise whatever the caller draws next would be cut
        // to the curve.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outline);
        g.setColour (colour.withAlpha ((juce::uint8) alpha));
        g.fillRect (band);
    }
}

// The default also covers 0, the number a WaveSelectButton holds until it is given one.
void drawWaveform (juce::Graphics& g, int waveform, juce::Rectangle<float> a, juce::Colour c, float t, float shape,
                   float u)
{
    switch (waveform)
    {
        case 1: drawSineIcon (g, a, c, t, u); break;
        case 2: drawSawIcon (g, a, c, t, u); break;
        case 3: drawVariableSineIcon (g, a, c, t, shape, u); break;
        case 4: drawTriangleIcon (g, a, c, t, shape, u); break;
        case 5: drawSquareIcon (g, a, c, t, u); break;
        case 7: drawSawSquareIcon (g, a, c, t, shape, u); break;
        case 8: drawNoiseIcon (g, a, c, t, shape, u); break;
        default: drawPulseIcon (g, a, c, t, shape, u); break;
    }
}

juce::String waveformName (int waveform)
{
    const auto* entry = entryOf (waveform);
    return entry != nullptr ? entry->name : "Unknown Wave";
}

juce::String waveformCaption (int waveform)
{
    const auto* entry = entryOf (waveform);
    return entry != nullptr ? entry->caption : "";
}

juce::String waveformCaptionName (int waveform)
{
    const auto* entry = entryOf (waveform);
    return entry != nullptr ? entry->captionName : "";
}

float menuShape (int waveform)
{
    const auto* entry = entryOf (waveform);
    return entry != nullptr ? entry->menuShape : 0.0f;
}

// These are the numbers whose painters drawWaveform calls without a shape; the two lists must
// agree.
float shapeControlAlpha (int waveform, float dimmed)
{
    return waveform == 1 || waveform == 2 || waveform == 5 ? dimmed : 1.0f;
}
} // namespace WaveformIcons
