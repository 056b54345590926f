/*
 * Exercises halo drawing, the stack blur and the polyline simplification, mostly by counting or
 * comparing pixels of images drawn off screen. The halo tests draw a sine wave or a dense figure
 * and check its reach, smoothness and colour, or compare two renderings of one halo under
 * different offsets, masks or clips. The blur tests hold stackBlurImage to plainStackBlur, a slow
 * reference kept here, and allow no difference at all. Since stackBlurImage works in place,
 * blurred gives it a copy, so one source can serve several radii.
 */
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/PathHalo.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
// One full period in 101 points, starting at mid-height, with bounds of exactly width by height.
// For 200 by 60 at the default origin it starts at (50, 80), has its crest at (100, 50) for i = 25
// and its trough at (200, 110) for i = 75. The tests below rely on these positions.
juce::Path sineWave (float width, float height, juce::Point<float> origin = { 50.0f, 50.0f })
{
    juce::Path path;
    for (int i = 0; i <= 100; ++i)
    {
        const auto x = origin.x + width * (float) i / 100.0f;
        const auto y = origin.y + height * 0.5f * (1.0f - std::sin (juce::MathConstants<float>::twoPi * (float) i / 100.0f));
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

int drawnPixels (const juce::Image& image)
{
    return guitest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

// With no points, points.size() - 1 would wrap round to a huge index, so the empty case returns an
// empty list without calling simplifyPolyline.
std::vector<juce::Point<float>> simplified (std::vector<juce::Point<float>> points, float tolerance = 5.0f)
{
    std::vector<juce::Point<float>> kept;
    if (! points.empty())
        simplifyPolyline (points, 0, points.size() - 1, kept, tolerance);
    return kept;
}

// The image is created cleared, so the centre pixel is the only one set; for 41 by 41 that is (20,
// 20).
juce::Image impulse (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, true);
    image.setPixelAt (width / 2, height / 2, juce::Colours::white);
    return image;
}

// StackBlur written plainly, one line at a time, each channel along the rows
// and then down the columns, the edge values repeated beyond the ends; each
// weighted sum divided by (r + 1)² as (sum × m) >> s, with the smallest s that
// keeps 2^s above 256 (r + 1)² and m rounded up.
juce::Image plainStackBlur (const juce::Image& source, int r)
{
    auto image = source.createCopy();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    // The weights 1, 2, ... r + 1, ... 2, 1 add up to (r + 1)². For r = 2 that is 9: the loop
    // stops at s = 12, since 2048 is not above 2304 and 4096 is, and m = 4104 / 9 = 456. An even
    // line of 200 sums to 1800, and (1800 × 456) >> 12 is 200 again. Rounding m up adds less than
    // one level, so even areas keep their value exactly.
    const juce::uint64 divisor = (juce::uint64) (r + 1) * (juce::uint64) (r + 1);
    int s = 0;
    while (((juce::uint64) 1 << s) <= 256 * divisor)
        ++s;
    const auto m = (((juce::uint64) 1 << s) + divisor - 1) / divisor;

    // Results go to a second vector because each window must read unblurred neighbours; writing
    // back into values would feed finished pixels into the next sum.
    const auto blurLine = [&] (std::vector<int> values)
    {
        const auto n = (int) values.size();
        std::vector<int> result (values.size());
        for (int i = 0; i < n; ++i)
        {
            juce::uint64 sum = 0;
            for (int k = -r; k <= r; ++k)
                sum += (juce::uint64) values[(size_t) juce::jlimit (0, n - 1, i + k)] * (juce::uint64) (r + 1 - std::abs (k));
            result[(size_t) i] = (int) ((sum * m) >> s);
        }
        return result;
    };

    // Works on the raw bytes of each pixel, so the order of the channels in memory does not
    // matter, and an ARGB image is blurred in the premultiplied form it is stored in.
    for (int channel = 0; channel < data.pixelStride; ++channel)
    {
        const auto at = [&] (int x, int y) -> juce::uint8& { return data.getPixelPointer (x, y)[channel]; };
        // Each of lines lines of count values, value i of line j at pixel (i, j) or (j, i).
        const auto blurLines = [&] (int count, int lines, bool alongRows)
        {
            for (int j = 0; j < lines; ++j)
            {
                const auto pixel = [&] (int i) -> juce::uint8& { return alongRows ? at (i, j) : at (j, i); };
                std::vector<int> line;
                for (int i = 0; i < count; ++i)
                    line.push_back (pixel (i));
                const auto done = blurLine (line);
                for (int i = 0; i < count; ++i)
                    pixel (i) = (juce::uint8) done[(size_t) i];
            }
        };
        // The order of the passes matters: each one rounds down to whole levels, so doing the
        // columns first could change some values and break the exact comparison.
        blurLines (data.width, data.height, true);
        blurLines (data.height, data.width, false);
    }
    return image;
}

juce::Image blurred (const juce::Image& source, unsigned int radius)
{
    // Assigning a juce::Image shares its pixels, so only createCopy keeps the blur away from the
    // caller's source.
    auto copy = source.createCopy();
    stackBlurImage (copy, radius);
    return copy;
}
} // namespace

TEST (PathHalo, GlowsAroundAPathInItsColourWithoutDrawingThePath)
{
    const auto path = sineWave (200.0f, 60.0f);
    const auto image = guitest::render (300, 160, [&] (juce::Graphics& g)
    {
        drawPathHalo (g, path, juce::Colours::red, 6, {}, 4, 2.0f);
    });

    EXPECT_GT (drawnPixels (image), 1000);
    // The threshold of 20 leaves room for rounding when a faint premultiplied red is read back as
    // a colour.
    EXPECT_EQ (guitest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0 && (c.getGreen() > 20 || c.getBlue() > 20); }), 0)
        << "only the halo colour";
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0) << "far from the path";

    const auto shifted = guitest::render (300, 160, [&] (juce::Graphics& g)
    {
        drawPathHalo (g, path, juce::Colours::red, 6, { 20, 0 }, 4, 2.0f);
    });
    // (50, 80) is the wave's first point, so an offset of 20 to the right must bring the same
    // alpha to (70, 80).
    EXPECT_EQ (shifted.getPixelAt (70, 80).getAlpha(), image.getPixelAt (50, 80).getAlpha()) << "the offset moves it";
}

TEST (PathHalo, AWideBlurReachesAsFarAsItsRadiusAndFadesSmoothly)
{
    // However the mask is worked, the glow ends where its radius says and
    // fades without steps. Measured above the wave's crest (x = 100, where
    // the path runs level at y = 50).
    const auto path = sineWave (200.0f, 60.0f);
    // Alphas down the column x = 100, from the top of the image to the crest, so that an index is
    // also a y position.
    const auto column = [&path] (int radius)
    {
        const auto image = guitest::render (300, 160, [&] (juce::Graphics& g)
        {
            drawPathHalo (g, path, juce::Colours::red, radius, {}, 4, 2.0f);
        });
        std::vector<int> alphas;
        for (int y = 0; y <= 50; ++y)
            alphas.push_back (image.getPixelAt (100, y).getAlpha());
        return alphas;
    };
    // Distance from the crest to the topmost lit pixel: a first lit pixel at y = 38 gives 12. A
    // column with nothing lit gives 0.
    const auto reachAbove = [] (const std::vector<int>& alphas)
    {
        for (size_t y = 0; y < alphas.size(); ++y)
            if (alphas[y] > 0)
                return 50 - (int) y;
        return 0;
    };

    const auto narrow = column (3);
    ASSERT_GT (reachAbove (narrow), 3);

    for (const int radius : { 4, 8, 12 })
    {
        const auto alphas = column (radius);
        // Subtracting the reach at radius 3 cancels what spread and thickness add to both, leaving
        // the radius alone: radius 12 must reach 9 pixels further than radius 3, give or take 2.
        EXPECT_NEAR (reachAbove (alphas) - reachAbove (narrow), radius - 3, 2) << "radius " << radius;

        const auto peak = *std::max_element (alphas.begin(), alphas.end());
        EXPECT_GT (peak, 40) << "radius " << radius;
        // Neighbouring rows may differ by a third of the peak, so a peak of 90 allows steps of 30.
        // The floor of 8 takes over for peaks under 24, where a third would be too strict for
        // whole levels.
        for (size_t y = 1; y < alphas.size(); ++y)
            EXPECT_LE (std::abs (alphas[y] - alphas[y - 1]), std::max (8, peak / 3)) << "radius " << radius << ", y " << y;
    }
}

TEST (PathHalo, SmallOrDegenerateInputDrawsNothing)
{
    struct Case { const char* what; juce::Path path; int radius, spread; float thickness; juce::Rectangle<int> clip; };
    const juce::Rectangle<int> everywhere { 0, 0, 300, 200 };
    // Each row departs from a drawable halo in one respect, so a failure names its cause. In the
    // last row the wave spans y = 20 to 80 while the clip starts at y = 150, far beyond the glow.
    const Case cases[] {
        { "thickness 0", sineWave (200.0f, 60.0f), 6, 4, 0.0f, everywhere },
        { "radius 0", sineWave (200.0f, 60.0f), 0, 4, 2.0f, everywhere },
        { "spread -1", sineWave (200.0f, 60.0f), 6, -1, 2.0f, everywhere },
        { "9 units wide", sineWave (9.0f, 100.0f), 6, 4, 2.0f, everywhere },
        { "9 units high", sineWave (200.0f, 9.0f), 6, 4, 2.0f, everywhere },
        { "an empty path", juce::Path(), 6, 4, 2.0f, everywhere },
        { "all outside the clip region", sineWave (200.0f, 60.0f, { 50.0f, 20.0f }), 6, 4, 2.0f, { 0, 150, 300, 50 } },
    };

    for (const auto& c : cases)
    {
        const auto image = guitest::render (300, 200, [&] (juce::Graphics& g)
        {
            g.reduceClipRegion (c.clip);
            drawPathHalo (g, c.path, juce::Colours::red, c.radius, {}, c.spread, c.thickness);
        });
        EXPECT_EQ (drawnPixels (image), 0) << c.what;
    }

    // The counterpart to the row that is 9 units wide: it pins the limit from the other side, and
    // shows that a narrow wave of this kind can leave pixels at all.
    const auto tenUnitsWide = guitest::render (300, 200, [] (juce::Graphics& g)
    {
        drawPathHalo (g, sineWave (10.0f, 100.0f), juce::Colours::red, 6, {}, 4, 2.0f);
    });
    EXPECT_GT (drawnPixels (tenUnitsWide), 0) << "10 units is enough";
}

TEST (PathHalo, StackBlurKeepsItsRadiusWithin2And254)
{
    // An edge, so that a blur of every radius up to the largest leaves a trace.
    juce::Image line (juce::Image::SingleChannel, 700, 3, true);
    // The edge lies at x = 350, further from both ends than the largest radius of 254, so the ends
    // of the image do not cut the ramp short. The three rows are alike, so the pass down the
    // columns changes nothing.
    line.clear ({ 0, 0, 350, 3 }, juce::Colours::white);
    EXPECT_EQ (guitest::countDifferentPixels (blurred (line, 1), blurred (line, 2)), 0);
    EXPECT_EQ (guitest::countDifferentPixels (blurred (line, 0), blurred (line, 2)), 0);
    EXPECT_EQ (guitest::countDifferentPixels (blurred (line, 300), blurred (line, 254)), 0);
    // Without this check, the comparison of 300 with 254 would also pass if large radii all looked
    // the same.
    EXPECT_GT (guitest::countDifferentPixels (blurred (line, 253), blurred (line, 254)), 0) << "the comparison can tell radii apart";
    EXPECT_GT (guitest::countDifferentPixels (blurred (line, 2), blurred (line, 3)), 0);
}

TEST (PathHalo, StackBlurSpreadsEachChannelAndKeepsAnEvenImage)
{
    for (const auto format : { juce::Image::SingleChannel, juce::Image::RGB, juce::Image::ARGB })
    {
        SCOPED_TRACE ((int) format);
        auto image = impulse (format, 41, 41);
        stackBlurImage (image, 4);

        const auto centre = image.getPixelAt (20, 20).getAlpha() + image.getPixelAt (20, 20).getRed();
        EXPECT_GT (centre, 0);
        // Three pixels either side of the centre, which is inside the radius of 4.
        EXPECT_EQ (image.getPixelAt (20, 17).toString(), image.getPixelAt (20, 23).toString()) << "symmetric";
        EXPECT_EQ (image.getPixelAt (17, 20).toString(), image.getPixelAt (23, 20).toString());
        // Seven rows from the centre is past the radius. The corner serves as the reference
        // instead of zero because an empty pixel of an RGB image reads as opaque black.
        EXPECT_EQ (image.getPixelAt (20, 27).getARGB(), image.getPixelAt (0, 0).getARGB()) << "nothing beyond the radius";

        juce::Image even (format, 30, 30, false);
        even.clear (even.getBounds(), juce::Colour (200, 200, 200).withAlpha ((juce::uint8) 200));
        // Read back from the image rather than taken from the colour passed in, since each format
        // keeps a different part of it: RGB drops the alpha, and a single channel holds nothing
        // else.
        const auto before = even.getPixelAt (3, 3);
        for (const auto radius : { 2u, 7u, 254u })
        {
            auto copy = even.createCopy();
            stackBlurImage (copy, radius);
            // The corner depends on the edge values being repeated: at radius 254 most of the
            // window lies outside the 30 pixels, and anything but repetition would darken it.
            EXPECT_EQ (copy.getPixelAt (29, 0), before) << radius;
            EXPECT_EQ (copy.getPixelAt (15, 15), before) << radius;
        }
    }
}

TEST (PathHalo, StackBlurGivesThePlainAlgorithmsValuesForEveryFormatSizeAndRadius)
{
    // Noise over hard-edged blocks, in sizes below, near and far above the
    // radius, wider than high and the other way round.
    struct Case { juce::Image::PixelFormat format; int width, height; unsigned int radius; };
    const Case cases[] {
        { juce::Image::SingleChannel, 180, 180, 6 }, { juce::Image::SingleChannel, 181, 37, 8 },
        { juce::Image::SingleChannel, 5, 90, 12 },   { juce::Image::SingleChannel, 90, 3, 2 },
        { juce::Image::SingleChannel, 1, 1, 4 },     { juce::Image::SingleChannel, 40, 40, 254 },
        { juce::Image::ARGB, 33, 21, 5 },            { juce::Image::RGB, 21, 33, 3 },
    };

    // The fixed seed keeps the noise the same from run to run. The order in which a compiler
    // evaluates the colour's arguments may change it between builds, which does no harm because
    // both blurs get the same image.
    juce::Random random (26);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", radius " + juce::String (c.radius)
                      + ", format " + juce::String ((int) c.format));
        juce::Image image (c.format, c.width, c.height, true);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                // Blocks of 7 by 5 pixels alternate between 0 and 200: (7, 0) is in a 200 block,
                // (7, 5) in a 0 block. Adding at most 55 gives 255, so the cast to a byte never
                // wraps.
                const auto block = ((x / 7 + y / 5) % 2) * 200;
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (block + random.nextInt (56)), (juce::uint8) random.nextInt (256),
                                                      (juce::uint8) (block + random.nextInt (56)),
                                                      (juce::uint8) (block + random.nextInt (56))));
            }

        EXPECT_EQ (guitest::countDifferentPixels (blurred (image, c.radius), plainStackBlur (image, (int) c.radius)), 0);
    }
}

TEST (PathHalo, SimplifyPolylineKeepsTheFirstPointOfEachStretchAndThePointBeforeItsEnd)
{
    using Points = std::vector<juce::Point<float>>;
    struct Case { const char* what; Points points; Points kept; float tolerance; };
    // The last point given is missing from every expected list. In the split case the peak divides
    // the line into points 0 to 2 and 2 to 4, which yield 0 and 1, then 2 and 3. With two points,
    // the first and the one before the end are the same, and it is kept once. Under a negative
    // tolerance even a distance of 0 is too large, so that row checks that the splitting comes to
    // an end.
    const Case cases[] {
        { "four collinear points", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, { { 0, 0 }, { 2, 0 } }, 5.0f },
        { "a peak within tolerance of nothing", { { 0, 0 }, { 1, 10 }, { 2, 0 } }, { { 0, 0 }, { 1, 10 } }, 5.0f },
        { "a peak split off", { { 0, 0 }, { 1, 1 }, { 2, 10 }, { 3, 1 }, { 4, 0 } }, { { 0, 0 }, { 1, 1 }, { 2, 10 }, { 3, 1 } }, 5.0f },
        { "two points", { { 0, 0 }, { 5, 5 } }, { { 0, 0 } }, 5.0f },
        { "one point", { { 3, 3 } }, {}, 5.0f },
        { "no points", {}, {}, 5.0f },
        { "a negative tolerance ends", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, { { 0, 0 }, { 2, 0 } }, -1.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (simplified (c.points, c.tolerance), c.kept) << c.what;
}

TEST (PathHalo, SimplifyPathAppendsOneOpenPolylineThroughAllSubPaths)
{
    juce::Path source;
    source.addRectangle (0.0f, 0.0f, 100.0f, 50.0f);
    source.addRectangle (200.0f, 0.0f, 100.0f, 50.0f);

    juce::Path destination;
    // A sub-path already in the destination shows that simplifyPath appends instead of replacing.
    // Had the two rectangles stayed separate, the count below would be 3.
    destination.startNewSubPath (-5.0f, -5.0f);
    simplifyPath (source, destination, 5.0f);

    int subPaths = 0, closes = 0;
    for (juce::Path::Iterator it (destination); it.next();)
    {
        subPaths += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
        closes += it.elementType == juce::Path::Iterator::closePath ? 1 : 0;
    }

    EXPECT_EQ (subPaths, 2) << "what was there, then one polyline";
    EXPECT_EQ (closes, 0);
    // The second rectangle covers x = 200 to 300 and the first ends at 100, so a right edge past
    // 250 can only come from the second.
    EXPECT_GT (destination.getBounds().getRight(), 250.0f) << "it reaches the second rectangle";
}

TEST (PathHalo, ACoverageImageScalesTheHaloAsAClipOfItsShapeWould)
{
    // Left of x = 150 full coverage, then a half-covered band, then none; the
    // image ends at y = 120, below which nothing is covered.
    juce::Image coverage (juce::Image::SingleChannel, 300, 120, true);
    {
        // The inner scope destroys the Graphics before the image is used as a mask, so that all
        // drawing has reached its pixels.
        juce::Graphics g (coverage);
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 150, 120);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (150, 0, 50, 120);
    }

    const auto path = sineWave (200.0f, 60.0f);
    const auto draw = [&] (const juce::Image* mask)
    {
        return guitest::render (300, 160, [&] (juce::Graphics& g) { drawPathHalo (g, path, juce::Colours::red, 6, {}, 4, 2.0f, mask); });
    };
    const auto plain = draw (nullptr), masked = draw (&coverage);

    int compared = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 300; ++x)
        {
            const int full = plain.getPixelAt (x, y).getAlpha(), got = masked.getPixelAt (x, y).getAlpha();
            if (full == 0)
                continue;
            ++compared;
            // The tests run from the outermost region inwards: nothing below the image or from x =
            // 200, half in the band from 150, all of it further left. A plain alpha of 90 thus
            // becomes 0, 45 or 90.
            const auto expected = y >= 120 || x >= 200 ? 0 : x >= 150 ? full / 2 : full;
            ASSERT_NEAR (got, expected, 2) << x << ", " << y;
        }
    // Pixels without a halo are skipped above, so this makes sure that enough were left to
    // compare.
    EXPECT_GT (compared, 1000);
}

// The mask is filled and drawn a few rows at a time: a dense figure (many
// crossings a row) drawn under a clip of two rectangles, whose edges cut
// bands in the middle, shows inside them what the whole halo shows (within
// one level: the framework rounds a clip rectangle's first column apart).
TEST (PathHalo, ADenseFigureDrawnUnderAClipOfSeveralRectanglesMatchesTheWholeHalo)
{
    juce::Path figure;
    for (int k = 0; k < 400; ++k)
    {
        const auto t = juce::MathConstants<float>::twoPi * (float) k / 400.0f;
        // The sines keep the points within x = 8 to 112 and y = 17 to 93, which leaves a margin in
        // the 130 by 120 image for the offset and the glow.
        const juce::Point<float> point (60.0f + 40.0f * (std::sin (3.0f * t) + 0.3f * std::sin (7.0f * t)),
                                        55.0f + 38.0f * std::sin (4.0f * t + 0.5f));
        if (k == 0)
            figure.startNewSubPath (point);
        else
            figure.lineTo (point);
    }

    // Their bounds hold the whole halo, so its mask is the same in both.
    const juce::Rectangle<int> pieces[] { { 0, 0, 70, 45 }, { 80, 61, 50, 59 } };
    // One opaque colour and one with an alpha of only 0x1a, so both strong and faint blending are
    // compared. The background is opaque, which is why the channels are compared below and not the
    // alpha.
    for (const auto colour : { juce::Colour (0xff7a7a40), juce::Colour (0x1affffff) })
    {
        juce::Image whole (juce::Image::ARGB, 130, 120, true), clipped (juce::Image::ARGB, 130, 120, true);
        {
            juce::Graphics g (whole);
            g.fillAll (juce::Colour (0xff202020));
            drawPathHalo (g, figure, colour, 6, { 4, 3 }, 3, 1.6f);
        }
        {
            juce::Graphics g (clipped);
            g.fillAll (juce::Colour (0xff202020));
            juce::RectangleList<int> region;
            for (const auto& piece : pieces)
                region.add (piece);
            g.reduceClipRegion (region);
            drawPathHalo (g, figure, colour, 6, { 4, 3 }, 3, 1.6f);
        }

        int differing = 0, lit = 0;
        for (const auto& piece : pieces)
            for (int y = piece.getY(); y < piece.getBottom(); ++y)
                for (int x = piece.getX(); x < piece.getRight(); ++x)
                {
                    const auto a = whole.getPixelAt (x, y), b = clipped.getPixelAt (x, y);
                    const auto off = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int) p - (int) q) > 1; };
                    if (off (a.getRed(), b.getRed()) || off (a.getGreen(), b.getGreen()) || off (a.getBlue(), b.getBlue()))
                        ++differing;
                    // Counts what the halo changed in the unclipped image, since two renderings
                    // without any halo would also agree.
                    lit += whole.getPixelAt (x, y) != juce::Colour (0xff202020) ? 1 : 0;
                }
        EXPECT_EQ (differing, 0) << colour.toString();
        EXPECT_GT (lit, 1000) << "the halo reaches into both pieces";
    }
}
