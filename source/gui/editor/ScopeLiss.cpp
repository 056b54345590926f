/*
 * Turns stereo samples into a glowing X-Y trace inside a circle with a grid. renderTrace() feeds
 * the samples into rings that outlive a block, lets updatePointCount() choose how many points to
 * use and has buildTrace() link them into a path. paint() draws only what is cached: the base, the
 * path's stroke and its two halos. The owner sets the samples and the recorded size before
 * rendering, and asks getPaintedArea() what to repaint. The recorded size may lag behind the
 * component's size after a resize, so trace and circle use the recorded one.
 */
#include "gui/editor/ScopeLiss.h"

#include "gui/toolkit/EditorContext.h"
#include "gui/toolkit/PaintBeneath.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/PathHalo.h"

#include <cmath>

ScopeLiss::ScopeLiss()
{
    // Space for the largest point count is taken up front, so building a trace need not allocate
    // on each frame.
    window.reserve ((size_t) maxPoints);
    // A path stores a line as three numbers: a marker, x and y.
    trace.preallocateSpace (3 * (maxPoints + 1));
}

ScopeLiss::~ScopeLiss() = default;

juce::Colour ScopeLiss::traceColour()
{
    return Palette::cyan.withAlpha ((juce::uint8) 0xcc);
}

juce::Colour ScopeLiss::innerHaloColour()
{
    // The framework hands the colour's alpha byte to a routine that takes a
    // 0 … 1 alpha, so the halo colour comes out opaque.
    return traceColour().withLightness (0.5f);
}

void ScopeLiss::resized()
{
    rebuildBackground();
    // Matters only until the first frame: a view already painted then goes blank on a resize,
    // while one not yet painted leaves the choice to paint().
    if (paintedOnce)
        gridBeforeFrame = false;
}

void ScopeLiss::clearTrace()
{
    // frameRendered stays set, so after a first frame the grid is still drawn without a trace.
    trace.clear();
    if (paintedOnce)
        gridBeforeFrame = false;
}

float ScopeLiss::traceThickness() const
{
    return 0.25f * EditorContext::scaleOf (*this).unit;
}

ScopeLiss::Halo ScopeLiss::innerHaloFor (float thickness) noexcept
{
    // Truncated to whole pixels: a thickness of 2.5 gives 10 and 5 here, and 12 and 12 for the
    // outer halo.
    return { (int) (4.0f * thickness), (int) (2.0f * thickness) };
}

ScopeLiss::Halo ScopeLiss::outerHaloFor (float thickness) noexcept
{
    return { (int) (5.0f * thickness), (int) (5.0f * thickness) };
}

juce::Rectangle<float> ScopeLiss::circleBounds (int width, int height) const
{
    const auto unit = EditorContext::scaleOf (*this).unit;
    // Leaves a margin of one unit on each side: 200 × 200 at a unit of 10 gives a circle 180 wide
    // from (10, 10). A view smaller than both margins gives an empty circle.
    return { unit, unit, std::max ((float) width - 2.0f * unit, 0.0f), std::max ((float) height - 2.0f * unit, 0.0f) };
}

// Gives the pixels that the stroke and both halos may touch, so that the owner can repaint just
// those. It reads the current trace, so it must be asked before the trace is cleared or rebuilt to
// learn the old area.
juce::Rectangle<int> ScopeLiss::getPaintedArea() const
{
    if (trace.isEmpty() || ! frameRendered)
        return {};

    const auto thickness = traceThickness();
    const auto bounds = trace.getBounds();

    // A mitered stroke reaches at most a few widths beyond the path's bounds.
    const auto strokeBounds = [&bounds] (float width) { return bounds.expanded (3.0f * width); };

    auto area = strokeBounds (thickness);
    for (const auto halo : { innerHaloFor (thickness), outerHaloFor (thickness) })
    {
        // The halo's inner outline is scaled about the trace's centre (see
        // drawPathHalo), so it may reach well beyond the trace.
        const auto scale = std::abs ((thickness - (float) halo.spread) / thickness);
        const auto inner = strokeBounds (thickness);
        const auto scaledInner = inner.withSizeKeepingCentre (inner.getWidth() * scale, inner.getHeight() * scale)
                                     .withCentre (bounds.getCentre());
        area = area.getUnion (strokeBounds ((float) halo.spread + thickness).getUnion (scaledInner)
                                  .expanded ((float) halo.radius + 2.0f));
    }

    // Rounded outwards with a spare pixel, then cut to the view.
    return area.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

void ScopeLiss::rebuildBackground()
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    // A new image is needed for each size, and the two caches derived from size or grid are
    // dropped with it; drawBase() bakes the grid into its own copy and must rebuild it.
    background = juce::Image (juce::Image::ARGB, w, h, true);
    circleCoverage = {};
    beneath = {};

    const auto unit = EditorContext::scaleOf (*this).unit;
    // The grid loops below step by the unit and would never end at zero; written this way the test
    // also catches NaN.
    if (! (unit > 0.0f))
        return;

    const auto innerWidth = std::max ((float) w - 2.0f * unit, 0.0f);
    const auto innerHeight = std::max ((float) h - 2.0f * unit, 0.0f);

    juce::Path circle;
    circle.addEllipse (circleBounds (w, h));

    // A one-channel mask of the circle with soft edges, by which paint() limits the halos without
    // clipping to a path.
    circleCoverage = juce::Image (juce::Image::SingleChannel, w, h, true);
    {
        juce::Graphics coverage (circleCoverage);
        coverage.setColour (juce::Colours::white);
        coverage.fillPath (circle);
    }

    juce::Graphics g (background);
    g.reduceClipRegion (circle);
    g.setColour (Palette::gridGrey.withAlpha ((juce::uint8) 0x33));

    // At a width of 200 and a unit of 10 the last cell starts at 180 + 10 = 190 and ends at the
    // view's edge. The clip keeps only what lies in the circle.
    for (float x = 0.0f; x <= innerWidth + unit; x += unit)
        for (float y = 0.0f; y <= innerHeight + unit; y += unit)
            g.drawRect (x, y, unit, unit, 1.0f);
}

void ScopeLiss::setDrawsWhatLiesBeneath (bool shouldDraw)
{
    beneathOn = shouldDraw;
    // An opaque component gets nothing painted behind it, so drawBase() must then fill the whole
    // area itself.
    setOpaque (shouldDraw);
    beneath = {};
    beneathWithGrid = {};
    beneathKey = {};
    repaint();
}

// Draws what lies under the trace. Normally that is just the transparent grid image; in opaque
// mode it is a snapshot of what is beneath, kept with and without the grid so that a frame costs
// one image draw.
void ScopeLiss::drawBase (juce::Graphics& g, bool withGrid)
{
    if (! beneathOn)
    {
        if (withGrid && background.isValid())
            g.drawImageAt (background, 0, 0);
        return;
    }

    auto* top = getTopLevelComponent();
    const BeneathKey key { g.getInternalContext().getPhysicalPixelScaleFactor(),
                           top->getLocalArea (this, getLocalBounds()), top->getLocalBounds() };
    const auto scaled = getLocalBounds() * key.scale;
    if (scaled.isEmpty())
        return;

    // The snapshot is retaken when the pixel scale, the position in the window or the window's
    // size changes, or after the cached image was dropped. Other changes beneath the view do not
    // refresh it.
    if (! (key == beneathKey) || ! beneath.isValid())
    {
        beneathKey = key;
        const auto toScale = juce::AffineTransform::scale ((float) scaled.getWidth() / (float) getWidth(),
                                                           (float) scaled.getHeight() / (float) getHeight());
        beneath = juce::Image (juce::Image::RGB, scaled.getWidth(), scaled.getHeight(), true);
        {
            juce::Graphics under (beneath);
            under.addTransform (toScale);
            paintWhatLiesBeneath (*this, under);
        }

        // Copies of an image share their pixels, so without a real duplicate the grid would end up
        // in both.
        beneathWithGrid = beneath.createCopy();
        if (background.isValid())
        {
            juce::Graphics grid (beneathWithGrid);
            grid.addTransform (toScale);
            grid.drawImageAt (background, 0, 0);
        }
    }

    // Images are drawn with the current colour's opacity, so it is set to an opaque one.
    g.setColour (juce::Colours::black);
    // The snapshot is in physical pixels: a view 200 wide at scale 1.5 has an image 300 wide,
    // shrunk here by 200 / 300.
    g.drawImageTransformed (withGrid ? beneathWithGrid : beneath,
                            juce::AffineTransform::scale ((float) getWidth() / (float) scaled.getWidth(),
                                                          (float) getHeight() / (float) scaled.getHeight()));
}

// Without a size nothing is consumed and no frame counts as rendered. Otherwise the order is
// fixed: samples into the rings, then the point count, then the path.
void ScopeLiss::renderTrace()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    trace.clear();
    frameRendered = true;

    const auto count = std::min ({ sampleCount, right.getNumSamples(), left.getNumSamples() });
    const auto* r = right.getNumChannels() > 0 ? right.getReadPointer (0) : nullptr;
    const auto* l = left.getNumChannels() > 0 ? left.getReadPointer (0) : nullptr;

    for (int i = 0; i < count && r != nullptr && l != nullptr; ++i)
    {
        rightRing[(size_t) rightIndex] = r[i];
        leftRing[(size_t) leftIndex] = l[i];
        rightIndex = (rightIndex + 1) % ringSize;
        leftIndex = (leftIndex + 1) % ringSize;

        const auto mid = (r[i] + l[i]) * 0.5f;
        // Once full, the ring overwrites its oldest value and moves its start on; until then it
        // appends behind the newest.
        if (recentCount == midValuesKept)
        {
            recentMid[(size_t) recentStart] = mid;
            recentStart = (recentStart + 1) % midValuesKept;
        }
        else
        {
            recentMid[(size_t) ((recentStart + recentCount) % midValuesKept)] = mid;
            ++recentCount;
        }
    }

    // Taken before the update, so the search window has the previous frame's point count while the
    // trace uses the new one.
    const auto windowCapacity = numPoints;
    updatePointCount();
    buildTrace (windowCapacity);
}

// Chooses the number of points from the recent middle signal: a calm signal gets up to 500, a
// lively one down to 100, within minPoints and maxPoints.
void ScopeLiss::updatePointCount()
{
    // How lively the middle signal is: zero crossings weigh far more than
    // any variance of a signal that keeps its sign.
    double activity = 0.0;

    if (recentCount > 0)
    {
        const auto valueAt = [this] (int k) { return (double) recentMid[(size_t) ((recentStart + k) % midValuesKept)]; };

        double sum = 0.0;
        for (int k = 0; k < recentCount; ++k)
            sum += valueAt (k);
        const auto mean = sum / recentCount;

        double variance = 0.0;
        for (int k = 0; k < recentCount; ++k)
            variance += (valueAt (k) - mean) * (valueAt (k) - mean);
        variance /= recentCount;

        int crossings = 0;
        // Zero counts as positive, so -0.1 to 0 is a crossing and 0 to 0.1 is not.
        for (int k = 1; k < recentCount; ++k)
            crossings += (valueAt (k - 1) >= 0.0) != (valueAt (k) >= 0.0) ? 1 : 0;

        activity = (crossings * 1000.0 + variance) * 10000.0;
    }

    const auto x = (activity - 0.24) / 4.76;
    // A variance of 0.0001 without crossings gives an activity of 1, x = 0.16 and a share of 0.84,
    // thus 436 points. A single crossing already gives a share of 0. A NaN fails both comparisons
    // and ends at 0 too.
    const auto share = x < 0.0 ? 1.0 : 1.0 - std::min (1.0, x);
    numPoints = std::isfinite (share) ? juce::jlimit (minPoints, maxPoints, (int) (share * 400.0 + 100.0)) : minPoints;
}

// Links each new point to the nearest of the earlier ones still in the window. The line goes to
// that earlier point; the new one joins the window afterwards, for later points to find. With A
// (0, 0), B (10, 0) and C (9, 1) the path starts at A, B adds a line to A, and C, at distance 2
// from B and 10 from A, adds a line to B.
void ScopeLiss::buildTrace (int windowCapacity)
{
    window.clear();
    size_t oldest = 0;   // the window is a ring once it is full

    const auto width = (float) recordedWidth;
    const auto height = (float) recordedHeight;

    // A mitered stroke's joins reach less than three widths from its points,
    // and a pixel more is touched by antialiasing; the segments between
    // points inside a circle stay inside it.
    const auto circle = circleBounds (recordedWidth, recordedHeight);
    const auto reach = 3.0f * traceThickness() + 1.0f;
    const auto radiusX = circle.getWidth() / 2.0f - reach;
    const auto radiusY = circle.getHeight() / 2.0f - reach;
    traceInsideCircle = radiusX > 0.0f && radiusY > 0.0f;

    for (int k = 0; k < numPoints; ++k)
    {
        // The index marks the next slot to write, which holds the oldest sample, so the points run
        // forward in time from there.
        const auto a = rightRing[(size_t) ((rightIndex + k) % ringSize)];
        const auto b = leftRing[(size_t) ((leftIndex + k) % ringSize)];
        // Maps -1 … 1 to the full width and height: at a width of 200, a right sample of 0.5 lands
        // at x = 150. The left channel runs downwards.
        const juce::Point<float> point ((a + 1.0f) * width / 2.0f, (b + 1.0f) * height / 2.0f);

        if (! (std::isfinite (point.x) && std::isfinite (point.y)))
            continue;

        if (traceInsideCircle)
        {
            const auto dx = (point.x - circle.getCentreX()) / radiusX;
            const auto dy = (point.y - circle.getCentreY()) / radiusY;
            // One point beyond the reduced ellipse settles it for the whole trace, as the test
            // above then skips the rest.
            traceInsideCircle = dx * dx + dy * dy <= 1.0f;
        }

        if (window.empty())
        {
            trace.startNewSubPath (point);
            window.push_back (point);
            continue;
        }

        // The nearest earlier point, the oldest one on a tie.
        auto nearest = window[oldest];
        // Horizontal plus vertical distance, which needs no square root in this loop over points
        // times window size.
        auto nearestDistance = std::numeric_limits<float>::max();
        for (size_t n = 0; n < window.size(); ++n)
        {
            const auto& candidate = window[(oldest + n) % window.size()];
            const auto distance = std::abs (candidate.x - point.x) + std::abs (candidate.y - point.y);
            if (distance < nearestDistance)
            {
                nearest = candidate;
                nearestDistance = distance;
            }
        }
        trace.lineTo (nearest);

        if ((int) window.size() >= windowCapacity)
        {
            // The newest point takes the oldest one's slot, and the start moves on to the next
            // oldest.
            window[oldest] = point;
            oldest = (oldest + 1) % window.size();
        }
        else
        {
            window.push_back (point);
        }
    }
}

void ScopeLiss::paint (juce::Graphics& g)
{
    if (! paintedOnce)
    {
        paintedOnce = true;
        // Fixed at the first paint: it decides whether the grid shows while no frame has been
        // rendered.
        gridBeforeFrame = background.isValid();
    }

    if (recordedWidth <= 0 || recordedHeight <= 0 || ! frameRendered || ! background.isValid())
    {
        drawBase (g, gridBeforeFrame && background.isValid());
        return;
    }

    drawBase (g, true);

    if (trace.isEmpty())
        return;

    const auto circle = circleBounds (recordedWidth, recordedHeight);
    // The mask follows the component's size and the trace the recorded one, so they differ between
    // a resize and the next copied block.
    const auto coverageFits = circleCoverage.isValid() && circleCoverage.getWidth() == recordedWidth
                              && circleCoverage.getHeight() == recordedHeight;

    // Nothing is drawn outside the circle's bounds; within them the halos are
    // masked by the cached coverage, and only a trace that nears the rim
    // needs the circle as a clip.
    g.reduceClipRegion (circle.getSmallestIntegerContainer());

    const auto thickness = traceThickness();
    const auto inner = innerHaloFor (thickness), outer = outerHaloFor (thickness);
    const auto* coverage = coverageFits ? &circleCoverage : nullptr;
    const auto drawHalos = [&]
    {
        drawPathHalo (g, trace, innerHaloColour(), inner.radius, {}, inner.spread, thickness, coverage);
        drawPathHalo (g, trace, juce::Colour (0x1affffff), outer.radius, {}, outer.spread, thickness, coverage);
    };

    {
        juce::Graphics::ScopedSaveState clipped (g);
        if (coverage == nullptr || ! traceInsideCircle)
        {
            juce::Path rim;
            rim.addEllipse (circle);
            g.reduceClipRegion (rim);
        }

        g.setColour (traceColour());
        g.strokePath (trace, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

        // Without a coverage of this size the halos take the circle's clip too.
        if (coverage == nullptr)
        {
            drawHalos();
            return;
        }
    }

    // The saved state is restored by now, so the rim clip is gone and the mask alone bounds the
    // halos.
    drawHalos();
}
