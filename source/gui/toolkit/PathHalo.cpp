#include "gui/toolkit/PathHalo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr unsigned int maxBlurRadius = 254;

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

// Blurs one channel of one line of count values, step bytes apart, in place.
void stackBlurLine (juce::uint8* line, int count, int step, unsigned int radius,
                    std::array<juce::uint8, 2 * maxBlurRadius + 1>& stack)
{
    const auto r = (int) radius;
    const auto div = 2 * r + 1;
    const auto last = count - 1;
    const auto multiplier = (juce::uint64) stackBlurTables.multiplier[radius];
    const auto shift = stackBlurTables.shift[radius];
    auto at = [line, step] (int i) -> juce::uint8& { return line[i * step]; };

    juce::uint64 sum = 0, sumIn = 0, sumOut = 0;

    for (int i = 0; i <= r; ++i)
    {
        stack[(size_t) i] = at (0);
        sum += (juce::uint64) at (0) * (juce::uint64) (i + 1);
        sumOut += at (0);
    }

    for (int i = 1; i <= r; ++i)
    {
        const auto value = at (juce::jmin (i, last));
        stack[(size_t) (i + r)] = value;
        sum += (juce::uint64) value * (juce::uint64) (r + 1 - i);
        sumIn += value;
    }

    auto stackPointer = r;

    for (int x = 0; x < count; ++x)
    {
        at (x) = (juce::uint8) ((sum * multiplier) >> shift);
        sum -= sumOut;

        auto stackStart = stackPointer + div - r;
        if (stackStart >= div)
            stackStart -= div;

        sumOut -= stack[(size_t) stackStart];
        const auto incoming = at (juce::jmin (x + r + 1, last));
        stack[(size_t) stackStart] = incoming;
        sumIn += incoming;
        sum += sumIn;

        if (++stackPointer >= div)
            stackPointer = 0;

        sumOut += stack[(size_t) stackPointer];
        sumIn -= stack[(size_t) stackPointer];
    }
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
    std::array<juce::uint8, 2 * maxBlurRadius + 1> stack;

    for (int channel = 0; channel < data.pixelStride; ++channel)
    {
        for (int y = 0; y < data.height; ++y)
            stackBlurLine (data.getLinePointer (y) + channel, data.width, data.pixelStride, radius, stack);

        for (int x = 0; x < data.width; ++x)
            stackBlurLine (data.getPixelPointer (x, 0) + channel, data.height, data.lineStride, radius, stack);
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

    g.setColour (colour);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}
