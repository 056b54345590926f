/*
 * Fits a text into a given width by narrowing, shrinking and, if need be, breaking it, then draws
 * the result. fit cuts the text into pieces, LineBreaks works out the best breaking for each
 * number of lines, and sizeFor turns the shrink each one needs into a height and a horizontal
 * scale. The winning lines and the adjusted font are kept together in the result, which getWidth
 * and draw use without fitting again.
 */
#include "gui/toolkit/FittedText.h"

#include <limits>
#include <vector>

namespace
{
// A text cut where a line may break: after a space, which the break drops,
// and after a hyphen, which stays at the end of the line.
struct Piece
{
    juce::String text;
    bool spaceBefore = false;
};

// "low-cut filter" gives "low-", "cut" and "filter", with spaceBefore set only on the last. Runs
// of white space count as one space, and a text of nothing else gives no pieces.
std::vector<Piece> piecesOf (const juce::String& text)
{
    std::vector<Piece> pieces;
    juce::StringArray words;
    words.addTokens (text, " \t\r\n", "");
    words.removeEmptyStrings();

    for (const auto& word : words)
    {
        auto rest = word;
        auto spaceBefore = ! pieces.empty();
        // A hyphen ending the word makes no cut, so no piece is ever empty.
        for (auto hyphen = rest.indexOfChar ('-'); hyphen >= 0 && hyphen + 1 < rest.length(); hyphen = rest.indexOfChar ('-'))
        {
            pieces.push_back ({ rest.substring (0, hyphen + 1), spaceBefore });
            rest = rest.substring (hyphen + 1);
            spaceBefore = false;
        }
        pieces.push_back ({ rest, spaceBefore });
    }
    return pieces;
}

// Joins pieces first up to, but not including, end. The space before the line's first piece is
// left out, as the break replaces it.
juce::String lineOf (const std::vector<Piece>& pieces, size_t first, size_t end)
{
    juce::String line;
    for (auto i = first; i < end; ++i)
        line << (i > first && pieces[i].spaceBefore ? " " : "") << pieces[i].text;
    return line;
}

// For each number of lines, the way of breaking the pieces into that many
// lines whose widest line is the narrowest (each line at least one piece).
class LineBreaks
{
public:
    // mostLines must lie between 1 and the number of pieces, as fit ensures. The pieces and the
    // font are held by reference and must outlive this object.
    LineBreaks (const std::vector<Piece>& piecesToBreak, const juce::Font& fontToMeasure, int mostLines)
        : pieces (piecesToBreak), font (fontToMeasure), n (piecesToBreak.size()),
          widths (n * (n + 1), -1.0f), widest ((size_t) mostLines, std::vector<float> (n, infinity)),
          nextBreak ((size_t) mostLines, std::vector<size_t> (n, 0))
    {
        // widest[k][i]: pieces i..n in k + 1 lines, found from k lines.
        for (size_t i = 0; i < n; ++i)
            widest[0][i] = widthOf (i, n);

        // Tries each end for the first line and takes the rest from the row for one line fewer.
        // Unspaced pieces 30, 20 and 40 wide in two lines: a break after the first gives max (30,
        // 60) = 60, after the second max (50, 40) = 50, so the second wins. The loop bounds leave
        // at least one piece for each remaining line.
        for (size_t k = 1; k < widest.size(); ++k)
            for (size_t i = 0; i + k < n; ++i)
                for (auto end = i + 1; end + k <= n; ++end)
                    if (const auto w = juce::jmax (widthOf (i, end), widest[k - 1][end]); w < widest[k][i])
                    {
                        widest[k][i] = w;
                        nextBreak[k][i] = end;
                    }
    }

    // The widest line of the best breaking into this many lines.
    float widestLine (int count) const { return widest[(size_t) count - 1][0]; }

    // Follows the stored breaks from the first piece on; the last line takes whatever is left.
    juce::StringArray lines (int count) const
    {
        juce::StringArray result;
        size_t first = 0;
        for (auto k = (size_t) count - 1; k > 0; --k)
        {
            const auto end = nextBreak[k][first];
            result.add (lineOf (pieces, first, end));
            first = end;
        }
        result.add (lineOf (pieces, first, n));
        return result;
    }

private:
    float widthOf (size_t first, size_t end)
    {
        // Each range is measured once, since the search asks for the same ones repeatedly. A
        // negative entry means not measured yet; end can equal n, hence n + 1 columns.
        auto& width = widths[first * (n + 1) + end];
        if (width < 0.0f)
            width = font.getStringWidthFloat (lineOf (pieces, first, end));
        return width;
    }

    static constexpr float infinity = std::numeric_limits<float>::infinity();
    const std::vector<Piece>& pieces;
    const juce::Font& font;
    const size_t n;
    std::vector<float> widths;
    std::vector<std::vector<float>> widest;
    std::vector<std::vector<size_t>> nextBreak;
};
} // namespace

// Below a factor of 1, share times scale equals the factor, so the line just fits. With the
// default floor, 0.7 gives about 0.82 of the height at scale 0.85, 0.58 gives 0.7 at about 0.83,
// and 0.4 gives 0.5 at 0.8. With a floor of 1 the second step drops out: 0.82 keeps full height at
// scale 0.82.
std::pair<float, float> FittedText::sizeFor (float factor, float smallestShare)
{
    constexpr auto slight = slightHorizontalScale;
    constexpr auto narrowest = minimumHorizontalScale;
    const auto floor = smallestShare;

    if (factor >= 1.0f)
        return { 1.0f, 1.0f };
    if (factor >= slight)
        return { 1.0f, factor };
    if (factor >= slight * floor)
        return { factor / slight, slight };
    if (factor >= narrowest * floor)
        return { floor, factor / floor };
    return { factor / narrowest, narrowest };
}

FittedText FittedText::fit (const juce::String& text, const juce::Font& font, float width, int maxLines,
                            float smallestShare)
{
    FittedText result { font, {} };
    const auto pieces = piecesOf (text);

    if (pieces.empty())
        return result;

    // Below any real share, so the first line count is always taken, even when a width of 0 makes
    // its share 0.
    auto bestShare = -1.0f, bestScale = -1.0f;
    const auto mostLines = juce::jlimit (1, (int) pieces.size(), maxLines);
    const LineBreaks breaks (pieces, font, mostLines);

    // As few lines as keep the text within the bounds; where none do, the
    // lines that let it be largest.
    for (int count = 1; count <= mostLines; ++count)
    {
        const auto widest = breaks.widestLine (count);
        // A text that measures 0 wide counts as fitting, which avoids a division by zero; a
        // negative width counts as 0.
        const auto factor = widest > 0.0f ? juce::jmax (0.0f, width) / widest : 1.0f;
        const auto [share, scale] = sizeFor (factor, smallestShare);

        // Height counts before horizontal scale, and a full tie keeps the fewer lines.
        if (share > bestShare || (share == bestShare && scale > bestScale))
        {
            bestShare = share;
            bestScale = scale;
            result.lines = breaks.lines (count);
        }

        if (share >= minimumHeightShare)
            break;
    }

    // Multiplies the font's own scale rather than replacing it, because the widths were measured
    // with that scale included.
    result.font = font.withHeight (font.getHeight() * bestShare)
                      .withHorizontalScale (font.getHorizontalScale() * bestScale);
    return result;
}

float FittedText::getWidth() const
{
    auto widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, font.getStringWidthFloat (line));
    return widest;
}

void FittedText::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Justification justification) const
{
    if (lines.isEmpty() || area.isEmpty())
        return;

    const auto lineHeight = font.getHeight();
    const auto blockHeight = lineHeight * (float) lines.size();
    // Three lines of height 10 in an area 40 high start at 5, 15 and 25. A block taller than the
    // area overhangs it equally above and below.
    auto top = area.getY() + (area.getHeight() - blockHeight) / 2.0f;

    if (justification.testFlags (juce::Justification::top))
        top = area.getY();
    else if (justification.testFlags (juce::Justification::bottom))
        top = area.getBottom() - blockHeight;

    // top already places the block, so within its own strip each line keeps only the horizontal
    // flags.
    const auto alongLine = juce::Justification (justification.getOnlyHorizontalFlags()
                                                | juce::Justification::verticallyCentred);

    for (int i = 0; i < lines.size(); ++i)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, lines[i], 0.0f, 0.0f);
        glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), area.getX(), top + (float) i * lineHeight, area.getWidth(),
                              lineHeight, alongLine);
        glyphs.draw (g);
    }
}
