/*
 * Turns a filter's cutoff, resonance, mix and overdrive into a stylised curve made of a few Bézier
 * segments, not a computed response. A painter clamps the state, lets valuesOf turn it into shared
 * levels and widths, builds one path from the left edge to the right, and hands it to finish,
 * which fits it to the area and draws it. Heights are pixel coordinates that grow downwards, so a
 * smaller y is a higher level and subtracting a rise lifts the peak.
 */
#include "gui/panels/modulators/FilterDrawingManual.h"

#include "gui/panels/modulators/FilterSelectButton.h"

#include <cmath>

namespace
{
// Log-frequency position of a cutoff: 0 at the axis' lower end, 1 at 20 kHz.
float audioAxis (float c) { return (std::log10 (c) - 1.30103f) / 3.0f; }
// 80 Hz gives 0 and 20 kHz gives 1. Lower cutoffs come out negative, about -0.25 at 20 Hz, which
// puts the peak of drawKrLP left of the area.
float lowCutAxis (float c) { return (std::log10 (c) - 1.90309f) / 2.3979402f; }
// Places a fifth of the cutoff on the audio axis: 100 Hz gives 0 and 20 kHz only about 0.77, so
// the diode peak stops short of the right edge.
float diodeAxis (float c) { return (std::log10 (0.2f * c) - 1.30103f) / 3.0f; }

// What every painter reads of the area and the state. B is the area's
// bottom, P0 the reference level, P the peak level before resonance, s the
// skirt step and k the skirt extension of most models, u the cutoff's place
// on the model's axis and R the resonance as it weighs levels and slopes.
struct Values
{
    // valuesOf fills these by position and the painters unpack them by position, so a field that
    // is added or moved has to change in all those places together.
    float x, w, B, P0, u, R, r, m, d, P, s, k;
};

Values valuesOf (juce::Rectangle<float> area, float u, float resonanceForAmount, float r, float m, float d)
{
    const auto y = area.getY(), h = area.getHeight(), w = area.getWidth();
    // With an area at y 0 and 100 high, P0 is 25; an overdrive of 0.4 then lifts P to 15.
    const auto P0 = (y + 0.5f * h) * 0.5f;
    const auto R = FilterDrawingManual::resonanceAmount (resonanceForAmount);
    // Both widths shrink with 1 - u and vanish at u = 1, which keeps the low-pass skirts from
    // ending beyond the right edge. With w 200, u 0.5 and R 0, s is 16 and k is 40; R 10 halves s
    // to 8.
    return { area.getX(), w, y + h, P0, u, R, r, m, d, P0 - d * P0,
             0.16f * w * (1.0f - u) * (1.0f - 0.05f * R), 0.4f * w * (1.0f - u) };
}
}

FilterDrawingManual::FilterDrawingManual() : juce::Button ("FilterDrawingManual") {}

FilterDrawingManual::~FilterDrawingManual() = default;

void FilterDrawingManual::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll();
    // The 4 pixel margin is taken off both sides; jmax keeps the size from going negative on a
    // button narrower or lower than 8 pixels.
    drawFilterCurve (g, { 4.0f, 4.0f, (float) juce::jmax (getWidth() - 8, 0), (float) juce::jmax (getHeight() - 8, 0) },
                     juce::Colours::white);
}

float FilterDrawingManual::resonanceAmount (float a)
{
    // The symmetric skew raises the distance from the middle to the tenth power. For 5.5 that
    // distance is 0.1 of the half range, and its power, 1e-10, is lost when a float adds it to 1,
    // so 5 comes back; 8 survives the round trip almost unchanged.
    const juce::NormalisableRange<float> range (0.0f, 10.0f, 0.0f, 10.0f, true);
    return range.convertFrom0to1 (range.convertTo0to1 (a));
}

void FilterDrawingManual::clampState()
{
    // The lower bound keeps zero and negative cutoffs out of log10, so this has to run before an
    // axis function reads cutoff. Mix and overdrive pass unchanged; drawKrMix limits mix itself.
    cutoff = juce::jlimit (20.0f, 20000.0f, cutoff);
    resonance = juce::jlimit (0.0f, 10.0f, resonance);
}

void FilterDrawingManual::finish (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area, juce::Colour colour)
{
    // Paths may leave the area, for instance when a low cutoff moves the peak past the left edge
    // or a strong resonance lifts it over the top, so they are clamped before being filled.
    FilterSelectButton::fillAndStrokeCurve (g, FilterSelectButton::clampCurveToArea (path, area), colour, area, unit);
}

void FilterDrawingManual::drawFilterCurve (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    // The menu entries use the same numbers, taking label filterType - 1, so renumbering a case
    // means reordering the labels too.
    switch (filterType)
    {
        case 1:  drawLP2 (g, area, colour); break;
        case 2:  drawLP4 (g, area, colour); break;
        case 3:  drawBP2 (g, area, colour); break;
        case 4:  drawBP4 (g, area, colour); break;
        case 5:  drawHP2 (g, area, colour); break;
        case 6:  drawHP4 (g, area, colour); break;
        case 7:  drawKrLP (g, area, colour); break;
        case 8:  drawKrHP (g, area, colour); break;
        case 9:  drawDiodeLP (g, area, colour); break;
        case 10: drawKrMix (g, area, colour); break;
        default: break;
    }
}

void FilterDrawingManual::drawLP2 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    clampState();
    g.setColour (colour);
    const auto [x, w, B, P0, u, R, r, m, d, P, s, k] = valuesOf (area, audioAxis (cutoff), resonance, resonance, mix, overdrive);
    // The peak crosses the width faster than u does: 200 Hz puts it on the left edge, 2 kHz in the
    // middle and 20 kHz on the right edge.
    const auto xc = x + w * (1.5f * u - 0.5f);
    // Resonance lowers the pass band so that the peak stands out: with P 25 and R 10 it sits at
    // 50. Mix then slides the stop level from the pass band at 0, a curve without a skirt, to the
    // bottom at 1.
    const auto yPass = P * (1.0f + 0.1f * R);
    const auto yStop = yPass + m * (B - yPass);

    juce::Path p;
    p.startNewSubPath (x, yPass);
    p.cubicTo (xc - 4 * s, yPass, xc - 2 * s, P, xc, P);
    p.cubicTo (xc + 2 * s, P, xc + 2 * s, yPass + 0.7f * (yStop - yPass), xc + 2 * s + k, yStop);
    p.lineTo (x + w, yStop);
    finish (g, p, area, colour);
}

void FilterDrawingManual::drawLP4 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    clampState();
    g.setColour (colour);
    const auto [x, w, B, P0, u, R, r, m, d, P, s, k] = valuesOf (area, audioAxis (cutoff), resonance, resonance, mix, overdrive);
    const auto xc = x + w * (1.5f * u - 0.5f);
    const auto yPass = P * (1.0f + 0.1f * R);
    // Unlike drawLP2, resonance also lifts the peak itself: with P 25 and r 5, yPass is 37.5 and
    // yPeak 6.25.
    const auto yPeak = P - 0.1f * r * yPass;
    const auto yStop = yPass + m * (B - yPass);

    juce::Path p;
    p.startNewSubPath (x, yPass);
    p.cubicTo (xc - 2 * s, yPass, xc - s, yPeak, xc, yPeak);
    p.cubicTo (xc + s, yPeak, xc + s, yPass + 0.5f * (yStop - yPass), xc + s + k, yStop);
    p.lineTo (x + w, yStop);
    finish (g, p, area, colour);
}

void FilterDrawingManual::drawBandPass (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool fourPole)
{
    clampState();
    g.setColour (colour);
    // Halving the resonance keeps R at 5 or below, so the narrowing factor in s falls no lower
    // than 0.5. The shared step is unpacked as ladderStep because s is this painter's own, wider
    // one.
    const auto [x, w, B, P0, u, R, r, m, d, P, ladderStep, k] = valuesOf (area, audioAxis (cutoff), resonance / 2, resonance, mix, overdrive);
    const auto xc = x + w * u;
    const auto s = 0.28f * w * (1.0f - u) * (1.0f - 0.1f * R);
    const auto yPeak = P - 0.05f * r * P0;
    // A control height, not a level the curve reaches. At full mix and high R it turns negative,
    // which pulls the flanks up towards the peak. With mix, resonance and overdrive all 0, flank,
    // peak and floor meet at P0 and the curve is a flat line.
    const auto yFlank = P0 + m * ((fourPole ? 0.8f : 1.0f) * P * (1.0f - 0.3f * R) - P0);
    const auto yStop = (P0 + m * (B - P0)) * (1.0f - 0.1f * d);
    juce::ignoreUnused (ladderStep, k);

    juce::Path p;
    p.startNewSubPath (x, yStop);

    if (fourPole)
    {
        p.lineTo (xc - 2 * s, yStop);
        p.lineTo (xc - s, yStop);
    }
    else
    {
        p.lineTo (xc - 2.3f * s, yStop);
    }

    // The second control point lies on the peak, so the flank runs straight into it and the two
    // halves meet in a tip instead of a rounded top.
    p.cubicTo (xc - s, yFlank, xc, yPeak, xc, yPeak);
    const auto flankEnd = fourPole ? xc + s : xc + 2.3f * s;
    p.cubicTo (xc, yPeak, xc + s, yFlank, flankEnd, yStop);
    p.lineTo (x + w, yStop);
    finish (g, p, area, colour);
}

void FilterDrawingManual::drawBP2 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    drawBandPass (g, area, colour, false);
}

void FilterDrawingManual::drawBP4 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    drawBandPass (g, area, colour, true);
}

void FilterDrawingManual::drawHighPass (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool fourPole)
{
    clampState();
    g.setColour (colour);
    const auto [x, w, B, P0, u, R, r, m, d, P, s, k] = valuesOf (area, audioAxis (cutoff), resonance, resonance, mix, overdrive);
    const auto xc = x + w * (1.5f * u - 0.5f);
    const auto yPass = P * (1.0f + 0.1f * R);
    const auto yPeak = P - 0.1f * r * P0;
    const auto yStop = (P0 + m * (B - P0)) * (1.0f - 0.1f * d);
    // The four-pole skirt is steeper: it leaves the floor closer to the peak.
    const auto reach = fourPole ? 1.0f : 4.0f;

    juce::Path p;
    p.startNewSubPath (x, yStop);
    // The floor ends one skirt extension before the peak for four poles, and 4 * s earlier still
    // for two.
    p.lineTo (fourPole ? xc - k : xc - k - 4 * s, yStop);
    p.cubicTo (xc - reach * s, yPass, xc - s, yPeak, xc, yPeak);
    p.cubicTo (xc + s, yPeak, xc + reach * s, yPass, x + w, yPass);
    finish (g, p, area, colour);
}

void FilterDrawingManual::drawHP2 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    drawHighPass (g, area, colour, false);
}

void FilterDrawingManual::drawHP4 (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    drawHighPass (g, area, colour, true);
}

void FilterDrawingManual::drawKrLP (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    clampState();
    g.setColour (colour);
    const auto [x, w, B, P0, u, R, r, m, d, P, s, k] = valuesOf (area, lowCutAxis (cutoff), resonance, resonance, mix, overdrive);
    juce::ignoreUnused (k);
    const auto xc = x + w * u;
    // The pass level only sets the stop level and the rise here; the left end has its own height,
    // yStart. With P0 25, no overdrive and r 10, the rise is 27.5, the peak goes to -2.5 and the
    // left end sinks to 30.5.
    const auto yPass = P * (1.0f + 0.01f * R);
    const auto yStop = yPass + m * (B - yPass);
    const auto rise = 0.1f * r * yPass;
    const auto yPeak = P - rise;
    const auto yStart = P0 * (1.0f - 0.1f * d) + 0.2f * rise;

    juce::Path p;
    p.startNewSubPath (x, yStart);
    p.cubicTo (xc - 4 * s, yStart, xc - 3 * s, yPeak, xc, yPeak);
    p.cubicTo (xc + s, yPeak, xc + 2 * s, yPass + 0.7f * (yStop - yPass), xc + 4 * s, yStop);
    p.lineTo (x + w, yStop);
    finish (g, p, area, colour);
}

void FilterDrawingManual::drawKrHP (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    clampState();
    g.setColour (colour);
    const auto [x, w, B, P0, u, R, r, m, d, P, s, k] = valuesOf (area, audioAxis (cutoff), resonance, resonance, mix, overdrive);
    const auto xc = x + w * u;
    const auto yPass = P * (1.0f + 0.1f * R);
    const auto rise = 0.1f * r * P0;
    const auto yPeak = P - rise;
    const auto yStop = (P0 + m * (B - P0)) * (1.0f - 0.1f * d);
    // The right end ignores overdrive and sinks by a fifth of the rise: with P0 25 and r 10 it
    // lies at 30.
    const auto yEnd = P0 + 0.2f * rise;

    juce::Path p;
    p.startNewSubPath (x, yStop);
    p.lineTo (xc - k - 6 * s, yStop);
    p.cubicTo (xc - 2 * s, yPass, xc - s, yPeak, xc, yPeak);
    p.cubicTo (xc + s, yEnd - rise, xc + 2 * s, yEnd, x + w, yEnd);
    finish (g, p, area, colour);
}

void FilterDrawingManual::drawDiodeLP (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    clampState();
    g.setColour (colour);
    const auto [x, w, B, P0, u, R, r, m, d, P, s, k] = valuesOf (area, diodeAxis (cutoff), resonance, resonance, mix, overdrive);
    const auto xc = x + w * u;
    const auto yPass = P * (1.0f + 0.01f * R);
    const auto yStop = yPass + m * (B - yPass);
    const auto rise = 0.1f * r * yPass;
    const auto yPeak = P - rise;
    // The left end sinks by three times the rise, far more than in drawKrLP: with P0 25, no
    // overdrive and r 2, it drops from 25 to about 40.
    const auto yStart = P0 * (1.0f - 0.1f * d) + 3.0f * rise;

    juce::Path p;
    p.startNewSubPath (x, yStart);
    p.cubicTo (xc - 3 * s, yStart, xc - 2 * s, yPeak, xc, yPeak);
    p.cubicTo (xc + s, yPeak, xc + 2 * s, yPass + 0.7f * (yStop - yPass), xc + 2 * s + k, yStop);
    p.lineTo (x + w, yStop);
    finish (g, p, area, colour);
}

void FilterDrawingManual::drawKrMix (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    clampState();
    // Mix crossfades two sides here, and a value outside 0 to 1 would turn the widths kL or k * m
    // negative.
    mix = juce::jlimit (0.0f, 1.0f, mix);
    const auto [x, w, B, P0, u, R, r, m, d, P, s, k] = valuesOf (area, lowCutAxis (cutoff), resonance, resonance, mix, overdrive);
    juce::ignoreUnused (s);
    // Mix 0 leaves only the left, low-pass side and mix 1 only the right, high-pass side; between
    // them both stand around a notch that reaches the bottom at xc. The shift moves the notch out
    // of the way, so the remaining hump stays within 0.1 * k of the cutoff at either extreme.
    const auto xc = x + w * u + 1.1f * k * (1.0f - 2.0f * m);
    const auto yPass = P * (1.0f + 0.01f * R);
    const auto yL = yPass + m * (B - yPass);
    const auto yR = yPass + (1.0f - m) * (B - yPass);
    const auto riseL = 0.1f * r * yL * (1.0f - m);
    const auto riseR = 0.1f * r * yR * m;
    const auto kL = k * (1.0f - m);

    juce::Path p;
    p.startNewSubPath (x, yL + 0.2f * riseL);
    p.cubicTo (xc - 2 * kL, yL + 0.2f * riseL, xc - kL, yL - riseL, xc - kL, yL - riseL);
    p.cubicTo (xc - kL, yL - riseL, xc - 0.5f * kL, yL - riseL, xc, B);
    p.cubicTo (xc + 0.5f * k * m, yR - riseR, xc + k * m, yR - riseR, xc + k * m, yR - riseR);
    p.lineTo (x + w, yR + 0.2f * riseR);
    g.setColour (colour);
    finish (g, p, area, colour);
}
