#include "gui/toolkit/PathHalo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr unsigned int maxBlurRadius = 254;

// The rows of a halo's mask drawn at a time (see drawPathHalo).
constexpr int haloBandRows = 8;

// The StackBlur tables: for radius r, (sum × multiplier) >> shift divides a
// weighted sum by (r + 1)², with the smallest shift that keeps the multiplier
// above 256 and the multiplier rounded up.
struct StackBlurTables
{
    std::array<juce::uint32, maxBlurRadius + 1> multiplier {};
    std::array<juce::uint32, maxBlurRadius + 1> shift {};

    constexpr StackBlurTables()
    {
        for (juce::uint32 r = 0; r <= maxBlurRadius; ++r)
        {
            const juce::uint64 divisor = (juce::uint64) (r + 1) * (r + 1);
            juce::uint32 s = 0;

            while (((juce::uint64) 1 << s) <= 256 * divisor)
                ++s;

            shift[r] = s;
            multiplier[r] = (juce::uint32) ((((juce::uint64) 1 << s) + divisor - 1) / divisor);
        }
    }
};

constexpr StackBlurTables stackBlurTables;

static_assert (stackBlurTables.multiplier[0] == 512 && stackBlurTables.multiplier[1] == 512
               && stackBlurTables.multiplier[2] == 456 && stackBlurTables.multiplier[3] == 512
               && stackBlurTables.multiplier[4] == 328 && stackBlurTables.multiplier[254] == 259);
static_assert (stackBlurTables.shift[0] == 9 && stackBlurTables.shift[1] == 11 && stackBlurTables.shift[2] == 12
               && stackBlurTables.shift[3] == 13 && stackBlurTables.shift[4] == 13 && stackBlurTables.shift[254] == 24);

// Running sums of every column, and each column's stack of the last 2r + 1
// values (row k of stack holds entry k of every column).
struct ColumnBlurState
{
    std::vector<juce::uint32> sum, sumIn, sumOut;
    std::vector<juce::uint8> stack;
};

// Blurs one channel of every column of a block of height rows in place, all
// columns together row by row: per column the arithmetic of a one-line
// StackBlur (the edge values repeated beyond the ends), in a loop over the
// columns that the compiler can vectorise. Sums stay below 255 × 255²: 32 bits
// hold them.
// One output row of stackBlurColumnsWith, and the sums moved on by a row.
// Nothing here overlaps: the incoming row lies below the output row.
template <typename Product, int fixedStride>
#if defined(__GNUC__) && ! defined(__clang__)
__attribute__ ((optimize ("tree-loop-vectorize", "vect-cost-model=dynamic")))
#endif
void blurRow (juce::uint8* __restrict out, const juce::uint8* __restrict incomingRow, juce::uint8* __restrict leaving,
              const juce::uint8* __restrict next, juce::uint32* __restrict sums, juce::uint32* __restrict ins,
              juce::uint32* __restrict outs, size_t columns, int anyStride, Product multiplier, juce::uint32 shift)
{
    const auto pixelStride = (size_t) (fixedStride > 0 ? fixedStride : anyStride);
    for (size_t x = 0; x < columns; ++x)
    {
        out[x * pixelStride] = (juce::uint8) (((Product) sums[x] * multiplier) >> shift);
        const juce::uint32 incoming = incomingRow[x * pixelStride];
        auto s = sums[x] - outs[x];
        auto o = outs[x] - leaving[x];
        leaving[x] = (juce::uint8) incoming;
        auto in = ins[x] + incoming;
        s += in;
        o += next[x];
        in -= next[x];
        sums[x] = s;
        ins[x] = in;
        outs[x] = o;
    }
}

template <typename Product, int fixedStride>
void stackBlurColumnsWith (juce::uint8* data, int width, int height, int rowStride, int anyStride,
                           unsigned int radius, ColumnBlurState& state)
{
    const auto pixelStride = fixedStride > 0 ? fixedStride : anyStride;
    if (width <= 0 || height <= 0)
        return;

    const auto r = (int) radius;
    const auto div = 2 * r + 1;
    const auto last = height - 1;
    const auto multiplier = (Product) stackBlurTables.multiplier[radius];
    const auto shift = stackBlurTables.shift[radius];
    const auto columns = (size_t) width;

    state.sum.assign (columns, 0);
    state.sumIn.assign (columns, 0);
    state.sumOut.assign (columns, 0);
    state.stack.resize ((size_t) div * columns);

    auto* sum = state.sum.data();
    auto* sumIn = state.sumIn.data();
    auto* sumOut = state.sumOut.data();
    auto* stack = state.stack.data();
    const auto row = [data, rowStride] (int y) { return data + (size_t) y * (size_t) rowStride; };

    for (int i = 0; i <= r; ++i)
    {
        const auto* first = row (0);
        auto* entry = stack + (size_t) i * columns;
        for (size_t x = 0; x < columns; ++x)
        {
            const juce::uint32 value = first[x * (size_t) pixelStride];
            entry[x] = (juce::uint8) value;
            sum[x] += value * (juce::uint32) (i + 1);
            sumOut[x] += value;
        }
    }

    for (int i = 1; i <= r; ++i)
    {
        const auto* source = row (std::min (i, last));
        auto* entry = stack + (size_t) (i + r) * columns;
        for (size_t x = 0; x < columns; ++x)
        {
            const juce::uint32 value = source[x * (size_t) pixelStride];
            entry[x] = (juce::uint8) value;
            sum[x] += value * (juce::uint32) (r + 1 - i);
            sumIn[x] += value;
        }
    }

    auto stackPointer = r;
    auto* __restrict sums = sum;
    auto* __restrict ins = sumIn;
    auto* __restrict outs = sumOut;

    // The last row only takes its values: what would come in after it is
    // never used.
    for (int y = 0; y < height; ++y)
    {
        auto* __restrict out = row (y);
        if (y == last)
        {
            for (size_t x = 0; x < columns; ++x)
                out[x * (size_t) pixelStride] = (juce::uint8) (((Product) sums[x] * multiplier) >> shift);
            break;
        }

        auto stackStart = stackPointer + div - r;
        if (stackStart >= div)
            stackStart -= div;
        const auto nextPointer = stackPointer + 1 >= div ? 0 : stackPointer + 1;

        const auto* __restrict incomingRow = row (std::min (y + r + 1, last));
        auto* __restrict leaving = stack + (size_t) stackStart * columns;
        const auto* __restrict next = stack + (size_t) nextPointer * columns;

        blurRow<Product, fixedStride> (out, incomingRow, leaving, next, sums, ins, outs, columns, pixelStride, multiplier, shift);

        stackPointer = nextPointer;
    }
}

// 32-bit products where they cannot overflow (every radius the editor uses),
// and a contiguous channel for one-channel images and transposed rows.
void stackBlurColumns (juce::uint8* data, int width, int height, int rowStride, int pixelStride,
                       unsigned int radius, ColumnBlurState& state)
{
    const auto divisor = (juce::uint64) (radius + 1) * (radius + 1);
    const bool narrow = 255 * divisor * stackBlurTables.multiplier[radius] < ((juce::uint64) 1 << 32);

    if (narrow && pixelStride == 1)
        stackBlurColumnsWith<juce::uint32, 1> (data, width, height, rowStride, 1, radius, state);
    else if (narrow)
        stackBlurColumnsWith<juce::uint32, 0> (data, width, height, rowStride, pixelStride, radius, state);
    else
        stackBlurColumnsWith<juce::uint64, 0> (data, width, height, rowStride, pixelStride, radius, state);
}
}

void stackBlurImage (juce::Image& image, unsigned int radius)
{
    if (! image.isValid())
        return;

    const auto format = image.getFormat();
    if (format != juce::Image::ARGB && format != juce::Image::RGB && format != juce::Image::SingleChannel)
        return;

    radius = juce::jlimit (2u, maxBlurRadius, radius);

    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    ColumnBlurState state;
    std::vector<juce::uint8> transposed ((size_t) data.width * (size_t) data.height);

    for (int channel = 0; channel < data.pixelStride; ++channel)
    {
        // Along the rows: through a transposed copy, whose columns are the rows.
        for (int y = 0; y < data.height; ++y)
        {
            const auto* line = data.getLinePointer (y) + channel;
            for (int x = 0; x < data.width; ++x)
                transposed[(size_t) x * (size_t) data.height + (size_t) y] = line[x * data.pixelStride];
        }

        stackBlurColumns (transposed.data(), data.height, data.width, data.height, 1, radius, state);

        for (int y = 0; y < data.height; ++y)
        {
            auto* line = data.getLinePointer (y) + channel;
            for (int x = 0; x < data.width; ++x)
                line[x * data.pixelStride] = transposed[(size_t) x * (size_t) data.height + (size_t) y];
        }

        // Down the columns, in place.
        stackBlurColumns (data.getLinePointer (0) + channel, data.width, data.height, data.lineStride, data.pixelStride,
                          radius, state);
    }
}

void simplifyPolyline (const std::vector<juce::Point<float>>& points, size_t start, size_t end,
                       std::vector<juce::Point<float>>& kept, float tolerance)
{
    while (start < end)
    {
        const auto first = points[start], last = points[end];
        const auto span = last - first;
        const auto spanLengthSquared = span.x * span.x + span.y * span.y;
        auto farthest = start;
        auto farthestDistance = 0.0f;

        for (auto i = start + 1; i < end; ++i)
        {
            const auto q = points[i];
            auto nearest = first;

            if (spanLengthSquared > 0.0f)
            {
                const auto t = juce::jmax (0.0f, juce::jmin (1.0f, ((q - first).getDotProduct (span)) / spanLengthSquared));
                nearest = first + span * t;
            }

            const auto distance = std::hypot (q.x - nearest.x, q.y - nearest.y);

            if (distance > farthestDistance)
            {
                farthestDistance = distance;
                farthest = i;
            }
        }

        // Split only at an interior point: with a negative tolerance a
        // straight stretch would otherwise split at its own start for ever.
        if (farthestDistance > tolerance && farthest > start)
        {
            simplifyPolyline (points, start, farthest, kept, tolerance);
            start = farthest;
            continue;
        }

        kept.push_back (points[start]);
        if (end - 1 != start)
            kept.push_back (points[end - 1]);
        return;
    }
}

void simplifyPath (const juce::Path& source, juce::Path& destination, float tolerance)
{
    std::vector<juce::Point<float>> points;

    for (juce::PathFlatteningIterator segment (source); segment.next();)
        points.emplace_back (segment.x1, segment.y1);

    std::vector<juce::Point<float>> kept;
    if (! points.empty())
        simplifyPolyline (points, 0, points.size() - 1, kept, tolerance);

    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i == 0)
            destination.startNewSubPath (kept[i]);
        else
            destination.lineTo (kept[i]);
    }
}

void drawPathHalo (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                   juce::Point<int> offset, int spread, float thickness, const juce::Image* coverage)
{
    const auto pathBounds = path.getBounds();

    if (! (thickness > 0.0f) || radius < 1 || spread < 0 || path.isEmpty()
        || pathBounds.getWidth() < 10.0f || pathBounds.getHeight() < 10.0f)
        return;

    const auto strokeOf = [&path] (float width)
    {
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outline, path);
        return outline;
    };

    auto outline = strokeOf ((float) spread + thickness);
    auto inner = strokeOf (thickness);
    const auto scale = (thickness - (float) spread) / thickness;
    inner.applyTransform (juce::AffineTransform::scale (scale, scale, pathBounds.getCentreX(), pathBounds.getCentreY()));
    outline.addPath (inner);

    const auto margin = radius + 1;
    const auto area = outline.getBounds().getSmallestIntegerContainer().translated (offset.x, offset.y).expanded (margin)
                          .getIntersection (g.getClipBounds().expanded (margin));

    if (area.getWidth() < 2 || area.getHeight() < 2)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    if (! mask.isValid())
        return;

    juce::Path simplified;
    simplifyPath (outline, simplified, 5.0f);

    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (simplified, juce::AffineTransform::translation ((float) (offset.x - area.getX()),
                                                                               (float) (offset.y - area.getY())));
    }

    stackBlurImage (mask, (unsigned int) radius);

    if (coverage != nullptr && coverage->isValid())
    {
        const juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData coverageData (*coverage, juce::Image::BitmapData::readOnly);

        // Where the coverage image reaches, in the mask's columns; the rest is dropped.
        const auto firstX = juce::jlimit (0, area.getWidth(), -area.getX());
        const auto endX = juce::jlimit (firstX, area.getWidth(), coverageData.width - area.getX());

        for (int y = 0; y < area.getHeight(); ++y)
        {
            auto* row = maskData.getLinePointer (y);
            const auto coverageY = area.getY() + y;

            if (coverageY < 0 || coverageY >= coverageData.height)
            {
                std::fill (row, row + area.getWidth(), (juce::uint8) 0);
                continue;
            }

            std::fill (row, row + firstX, (juce::uint8) 0);
            std::fill (row + endX, row + area.getWidth(), (juce::uint8) 0);

            const auto* weights = coverageData.getLinePointer (coverageY) + (area.getX() + firstX) * coverageData.pixelStride;
            const auto stride = coverageData.pixelStride;
            for (int x = firstX; x < endX; ++x)
            {
                // value × weight / 255, rounded, without a division.
                const auto product = (unsigned int) row[x] * (unsigned int) weights[(x - firstX) * stride] + 128u;
                row[x] = (juce::uint8) ((product + (product >> 8)) >> 8);
            }
        }
    }

    // In bands: drawn as an alpha mask, every pixel of a blurred mask is
    // an edge of the clip the framework builds from it, so one table for the
    // whole mask grows to hundreds of kilobytes (twice a frame); a band's
    // table stays small. The clip works row by row, so at one pixel per unit
    // the bands give the same pixels; a scaled context resamples the mask
    // across rows and takes it whole.
    g.setColour (colour);
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.drawImageAt (mask, area.getX(), area.getY(), true);
        return;
    }

    for (int top = 0; top < area.getHeight(); top += haloBandRows)
    {
        const auto rows = std::min (haloBandRows, area.getHeight() - top);
        const juce::Graphics::ScopedSaveState band (g);
        if (g.reduceClipRegion (area.getX(), area.getY() + top, area.getWidth(), rows))
            g.drawImageAt (mask.getClippedImage ({ 0, top, area.getWidth(), rows }), area.getX(), area.getY() + top, true);
    }
}
