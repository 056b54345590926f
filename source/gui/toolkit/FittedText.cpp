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

juce::String lineOf (const std::vector<Piece>& pieces, size_t first, size_t end)
{
    juce::String line;
    for (auto i = first; i < end; ++i)
        line << (i > first && pieces[i].spaceBefore ? " " : "") << pieces[i].text;
    return line;
}

// The way of breaking the pieces into `count` lines whose widest line is the
// narrowest, and that width. Captions have a handful of words: every break
// is tried.
struct Breaking
{
    float widest = std::numeric_limits<float>::infinity();
    juce::StringArray lines;
};

Breaking breakInto (const std::vector<Piece>& pieces, size_t first, int count, const juce::Font& font)
{
    Breaking best;

    if (count == 1)
    {
        const auto line = lineOf (pieces, first, pieces.size());
        best.widest = font.getStringWidthFloat (line);
        best.lines.add (line);
        return best;
    }

    // Each line takes at least one piece, so the rest keep enough for theirs.
    for (auto end = first + 1; end + (size_t) (count - 1) <= pieces.size(); ++end)
    {
        const auto line = lineOf (pieces, first, end);
        auto tail = breakInto (pieces, end, count - 1, font);
        const auto widest = juce::jmax (font.getStringWidthFloat (line), tail.widest);

        if (widest < best.widest)
        {
            best.widest = widest;
            best.lines = juce::StringArray (line);
            best.lines.addArray (tail.lines);
        }
    }
    return best;
}

// The share of the height and the horizontal scale a text gets when its
// widest line, set at full size, must shrink by `factor` to fit.
std::pair<float, float> sizeFor (float factor)
{
    constexpr auto slight = FittedText::slightHorizontalScale;
    constexpr auto floor = FittedText::minimumHeightShare;
    constexpr auto narrowest = FittedText::minimumHorizontalScale;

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
} // namespace

FittedText FittedText::fit (const juce::String& text, const juce::Font& font, float width, int maxLines)
{
    FittedText result { font, {} };
    const auto pieces = piecesOf (text);

    if (pieces.empty())
        return result;

    auto bestShare = -1.0f, bestScale = -1.0f;
    const auto mostLines = juce::jlimit (1, (int) pieces.size(), maxLines);

    // As few lines as keep the text within the bounds; where none do, the
    // lines that let it be largest.
    for (int count = 1; count <= mostLines; ++count)
    {
        auto breaking = breakInto (pieces, 0, count, font);
        const auto factor = breaking.widest > 0.0f ? juce::jmax (0.0f, width) / breaking.widest : 1.0f;
        const auto [share, scale] = sizeFor (factor);

        if (share > bestShare || (share == bestShare && scale > bestScale))
        {
            bestShare = share;
            bestScale = scale;
            result.lines = breaking.lines;
        }

        if (share >= minimumHeightShare)
            break;
    }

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
    auto top = area.getY() + (area.getHeight() - blockHeight) / 2.0f;

    if (justification.testFlags (juce::Justification::top))
        top = area.getY();
    else if (justification.testFlags (juce::Justification::bottom))
        top = area.getBottom() - blockHeight;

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
