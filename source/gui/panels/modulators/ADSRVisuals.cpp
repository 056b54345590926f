/*
 * Draws an envelope as one path from the bottom left corner: attack, decay, sustain, release.
 * setShape supplies the curve table, segmentWidths turns the times into widths, and paint bends
 * the three moving segments along that one table, reading it backwards for the two that fall. The
 * fields are plain values, so whoever changes them has to ask for the repaint.
 */
#include "gui/panels/modulators/ADSRVisuals.h"

#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

#include <cmath>

ADSRVisuals::ADSRVisuals() = default;
ADSRVisuals::~ADSRVisuals() = default;

void ADSRVisuals::setShape (int s)
{
    shape = s;
    curveTable = AdsrLookupTableGenerator::isCurveType (s) ? tableGenerator.calcLookupTable (s) : nullptr;
}

ADSRVisuals::Segments ADSRVisuals::segmentWidths (float w) const
{
    // Times up to the parameters' 12-second ends take up to about two thirds
    // of the width each, on a log scale so short times stay readable.
    const auto log6 = 0.7781513f;
    Segments s {};
    s.attack = 0.5f * w * std::log10 (attack - 0.0001f + 1.0f) / log6 / 1.11394f;
    s.decay = 0.5f * w * std::log10 (decay + 1.0f) / log6 / 1.1139433f;
    s.release = 0.5f * w * std::log10 (release - 0.001f + 1.0f) / log6 / 1.11391f;
    // Sustain takes what is left, but at least 5% of the width. Times of 0.5 take about 10% each
    // and leave it about 70%; three long times can run past the right edge.
    s.sustain = juce::jmax (w - s.attack - s.decay - s.release, 0.05f * w);
    return s;
}

void ADSRVisuals::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick (shape);
}

void ADSRVisuals::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (isSelected)
    {
        g.setColour (Palette::sand);
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (w, 2.0f) - 2.0f, juce::jmax (h, 2.0f) - 2.0f), 1.0f);
    }

    // "OFF" and unknown types have no curve: the picture stays empty.
    if (curveTable == nullptr)
        return;

    const auto [a, d, s, r] = segmentWidths (w);
    const auto& T = *curveTable;
    const auto clamp = [h] (float y) { return juce::jlimit (0.0f, h, y); };
    const int last = tableGenerator.getNumPoints() - 1;
    const auto steps = (float) last;

    juce::Path path;
    path.preallocateSpace (3 * (3 * last + 6));
    path.startNewSubPath (0.0f, h);

    for (int i = 0; i <= last; ++i)
        path.lineTo (a * (float) i / steps, clamp (h - h * T ((float) i)));

    // Where the table reads 1 the line is at the top, where it reads 0 it is at the sustain level:
    // y = 50 for sustain 0.5 and height 100.
    for (int i = 0; i <= last; ++i)
        path.lineTo (a + d * (float) i / steps, clamp ((1.0f - sustain) * h * (1.0f - T ((float) (last - i)))));

    const auto sustainStart = path.getCurrentPosition();
    path.lineTo (sustainStart.x + s, sustainStart.y);

    // Falls from the sustain level to the bottom: with sustain 0.5 and height 100, a table value
    // of 1 gives y = 50 and 0 gives 100.
    for (int i = 0; i <= last; ++i)
    {
        const auto y = (1.0 - (double) T ((float) (last - i))) * (double) sustain * (double) h + (1.0 - (double) sustain) * (double) h;
        path.lineTo (a + d + s + r * (float) i / steps, clamp ((float) y));
    }

    FilterSelectButton::fillAndStrokeCurve (g, path, colour, { 0.0f, 0.0f, w, h }, EditorContext::scaleOf (*this).unit);
}
