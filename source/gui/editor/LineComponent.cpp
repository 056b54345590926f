/*
 * Turns pointer samples into one quadratic curve and strokes it. Each sample enters through
 * addPoint, which extends the trail and has the control point worked out again. Painting and the
 * repaint area both read start, the newest trail point and lastControl, so they agree on the
 * shape. An empty trail means no cable.
 */
#include "gui/editor/LineComponent.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/Palette.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far the middle of the cable is pulled against the pointer's motion, in
// pixels, and the mean step per sample from which it is pulled that far.
constexpr float fullPull = 50.0f;
constexpr float stepForFullPull = 100.0f;

float cableThickness (const juce::Component& cable)
{
    return 0.5f * EditorContext::scaleOf (cable).unit;
}
} // namespace

LineComponent::LineComponent()
{
    setInterceptsMouseClicks (false, false);
}

void LineComponent::addPoint (juce::Point<int> startPoint, juce::Point<int> point)
{
    // Taken before start, trail and lastControl change, since the area is derived from them and
    // the old curve must be erased too.
    const auto areaBefore = cableArea();

    start = startPoint;
    trail.push_back (point);
    while (trail.size() > maxPoints)
        trail.erase (trail.begin());

    updateControlPoint();

    // Only the old and the new curve change on screen.
    repaint (areaBefore.getUnion (cableArea()));
}

void LineComponent::clearPoints()
{
    // Read while the trail still has points: once it is empty, cableArea returns an empty
    // rectangle and nothing would erase the old curve.
    repaint (cableArea());
    trail.clear();
    controlPoints.clear();
}

// Needs a non-empty trail, which addPoint provides by pushing first, as long as maxPoints is at
// least 1.
void LineComponent::updateControlPoint()
{
    const auto end = trail.back();
    const juce::Point<int> mid ((end.x + start.x) / 2, (end.y + start.y) / 2);
    auto control = mid;

    if (trail.size() >= 2)
    {
        // The pointer's mean step between samples.
        const auto step = (end - trail.front()).toFloat() / (float) (trail.size() - 1);
        const auto speed = std::hypot (step.x, step.y);

        if (speed != 0.0f)
        {
            // Together k and f pull the middle by half the speed, up to 50 pixels: a mean step of
            // (20, 0) gives k = 2.5 and f = 0.2, so the bend lies 50 × 0.2 = 10 pixels left of
            // mid.
            const auto k = fullPull / speed;
            const auto f = juce::jlimit (0.0f, 1.0f, speed / stepForFullPull);
            const juce::Point<int> bend ((int) ((float) (int) (-step.x * k) * f + (float) mid.x),
                                         (int) ((float) (int) (-step.y * k) * f + (float) mid.y));

            averageControl = {};
            if (! controlPoints.empty())
            {
                juce::int64 sumX = 0, sumY = 0;
                for (const auto& p : controlPoints)
                {
                    sumX += p.x;
                    sumY += p.y;
                }
                const auto count = (juce::int64) controlPoints.size();
                averageControl = { (int) (sumX / count), (int) (sumY / count) };
            }

            while (controlPoints.size() >= maxPoints)
                controlPoints.erase (controlPoints.begin());
            // Stored only after averaging, so a bend first counts at the next sample; with no
            // earlier bends the average is zero and the control point falls back to mid.
            controlPoints.push_back (bend);

            control = averageControl.y > 0 ? averageControl : mid;
        }
    }

    if (control.x == 0)
        control = lastControl;

    lastControl = control;
}

juce::Path LineComponent::makeCable() const
{
    juce::Path cable;
    cable.startNewSubPath (start.toFloat());
    cable.quadraticTo (lastControl.toFloat(), trail.back().toFloat());
    return cable;
}

juce::Rectangle<int> LineComponent::cableArea() const
{
    if (trail.empty())
        return {};

    // A quadratic curve stays inside the triangle of its three points.
    const auto end = trail.back();
    const auto left = std::min ({ start.x, end.x, lastControl.x }), right = std::max ({ start.x, end.x, lastControl.x });
    const auto top = std::min ({ start.y, end.y, lastControl.y }), bottom = std::max ({ start.y, end.y, lastControl.y });
    // The margin leaves room for the stroke's width and its soft edges.
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
        .expanded ((int) std::ceil (cableThickness (*this)) + 2);
}

void LineComponent::paint (juce::Graphics& g)
{
    if (trail.empty())
        return;

    g.setColour (Palette::accentRed.withAlpha ((juce::uint8) 0x66));
    g.strokePath (makeCable(), juce::PathStrokeType (cableThickness (*this), juce::PathStrokeType::mitered,
                                                     juce::PathStrokeType::butt));
}
