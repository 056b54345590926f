// One voice's row: bound to that voice's offsets in record order, shown in
// display order, tinted by group, framed.
#include "VoiceVarTestSupport.h"
#include "gui/toolkit/FittedText.h"
#include "gui/toolkit/Palette.h"

using namespace voicevartest;

namespace
{
class VoiceVarRow : public ::testing::Test
{
protected:
    guitest::ScopedEditorLook look;
    QuorvaneAudioProcessor processor;
    guitest::TestEditorFrame frame { 1000 };
    VoiceVarComponent row { processor.voiceVarParameters, "3", VoiceVarComponent::parameterIdsOfVoice (3) };
};
} // namespace

TEST_F (VoiceVarRow, EntriesFollowTheirVoicesParametersInDisplayOrder)
{
    EXPECT_EQ (row.voiceLabel.getText(), "") << "named at its first layout";
    EXPECT_TRUE (row.entryBounds[9].isEmpty());

    // Laid out inside its editor, as the window lays it out, so the layout
    // reads that editor's unit.
    frame.hold (row);
    row.setBounds (0, 0, 970, 50);
    EXPECT_EQ (row.voiceLabel.getText(), "VOICE 3");

    // Record index: the ID it edits, and its place from the left.
    struct Case
    {
        int recordIndex;
        const char* id;
        float value;
        int displaySlot;
    };
    const Case cases[] = { { 1, "V3MASTERDETUNE", 1.5f, 0 }, { 9, "V3CUTOFF", -300.0f, 1 }, { 10, "V3RESO", 0.5f, 2 },
                           { 2, "V3OSC1DETUNE", -4.0f, 3 }, { 8, "V3OSC7DETUNE", 2.0f, 9 }, { 11, "V3ATTACK", 1.0f, 10 },
                           { 18, "V3FILTERRELEASE", 6.0f, 17 } };
    std::vector<int> lefts;
    for (int i = 1; i <= 18; ++i)
        lefts.push_back (row.entryBounds[(size_t) i].getX());
    std::sort (lefts.begin(), lefts.end());
    for (const auto& c : cases)
    {
        setRaw (processor.voiceVarParameters, c.id, c.value);
        EXPECT_TRUE (runMessagesUntil ([&] { return std::abs (row.entry (c.recordIndex).getValue() - c.value) < 1e-4; })) << c.id;
        EXPECT_EQ (row.entryBounds[(size_t) c.recordIndex], row.entry (c.recordIndex).getBounds());
        EXPECT_EQ (row.entryBounds[(size_t) c.recordIndex].getX(), lefts[(size_t) c.displaySlot]) << c.id;
    }
    EXPECT_LT (row.entryBounds[0].getRight(), lefts[0]) << "the label comes first";

    // Double-click returns an offset to its default, 0.
    EXPECT_TRUE (row.entry (9).isDoubleClickReturnEnabled());
    EXPECT_EQ (row.entry (9).getDoubleClickReturnValue(), 0.0);
}

TEST_F (VoiceVarRow, TintsByGroupAndFramesItself)
{
    // Laid out inside its editor, as the window lays it out, so the layout
    // reads that editor's unit.
    frame.hold (row);
    row.setBounds (0, 0, 970, 50);
    row.setOscillatorOn ({ 1, 0, 1, 1, 1, 1, 1 });

    struct Case
    {
        int recordIndex;
        juce::Colour track;
    };
    const Case cases[] = { { 1, Palette::red.withAlpha ((juce::uint8) 0x66) },
                           { 9, Palette::red.withAlpha ((juce::uint8) 0x66) },
                           { 2, Palette::cyan.withAlpha ((juce::uint8) 0x66) },
                           { 3, Palette::cyan.withAlpha ((juce::uint8) 0x1a) },   // oscillator 2 switched off
                           { 12, Palette::sand.withAlpha ((juce::uint8) 0x66) },
                           { 16, Palette::cyan.withAlpha ((juce::uint8) 0x66) } };
    for (const auto& c : cases)
        EXPECT_EQ (row.entry (c.recordIndex).findColour (juce::Slider::trackColourId), c.track) << c.recordIndex;

    // White corner squares at (g, g) with g = 5 at this width, joined by a
    // grey line through their centres (drawn over them, so look beside it).
    const auto image = guitest::snapshot (row);
    EXPECT_TRUE (guitest::pixelNear (image, 5, 5, juce::Colours::white));
    EXPECT_TRUE (guitest::pixelNear (image, 959, 39, juce::Colours::white));
    const auto line = image.getPixelAt (200, 7);
    EXPECT_GT (line.getAlpha(), 60);
    EXPECT_TRUE (guitest::coloursNear (line.withAlpha (1.0f), Palette::outlineGrey, 12)) << guitest::describe (line);
}

namespace
{
class VoiceVarRowInWindow : public VoiceVarFixture
{
};
} // namespace

// A column whose widest value takes seven characters even at the fewest
// decimals its smallest value allows (a host's extreme beside a small
// offset) reads at the height of the columns beside it, which read at the
// captions' height: at the size the editor opens at and at its smallest.
TEST_F (VoiceVarRowInWindow, AnEntryHoldsSevenCharactersAtItsNeighboursHeight)
{
    struct Case
    {
        const char* column;
        const char* suffix;
        float widest, smallest;
        const char* shownWidest;
        std::vector<const char*> neighbours;
    };
    const Case cases[] = {
        { "DETUNE", "MASTERDETUNE", 100.0f, 0.004f, "100.000", { "CUTOFF", "RESONANCE" } },
        { "DETUNE", "MASTERDETUNE", -53.456f, -0.213f, "-53.456", { "CUTOFF", "RESONANCE" } },
        { "OSC4", "OSC4DETUNE", -99.999f, 0.004f, "-99.999", { "OSC3", "OSC5" } },
        { "FIL R", "FILTERRELEASE", -9.999f, 0.001f, "-9.999", { "FIL S", "FIL D" } },
    };

    for (auto editorWidth : { guitest::defaultEditorWidth, 600 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (editorWidth) + " " + c.shownWidest + " in " + c.column);
            build (editorWidth);
            open ({ 1, 1, 1, 1, 1, 1, 1 }, 8);
            setRaw (processor.voiceVarParameters, juce::String ("V1") + c.suffix, c.widest);
            setRaw (processor.voiceVarParameters, juce::String ("V2") + c.suffix, c.smallest);
            runMessages (5);

            const auto fontHeight = 2.0f * frame->editorScale.unit;
            const auto widest = shownText (valueBoxOf (window->entryOf (0, columnOf (c.column))));
            EXPECT_EQ (widest.text, c.shownWidest);
            EXPECT_TRUE (widest.inside);
            EXPECT_GE (widest.narrowestScale, FittedText::minimumHorizontalScale - 1.0e-4f);
            for (const auto* neighbour : c.neighbours)
                for (int v = 0; v < 2; ++v)
                {
                    const auto beside = shownText (valueBoxOf (window->entryOf (v, columnOf (neighbour))));
                    EXPECT_GE (widest.smallestHeight, beside.smallestHeight - 0.01f) << neighbour << " shows " << beside.text;
                    EXPECT_GE (beside.smallestHeight, fontHeight - 0.01f) << neighbour << " at the captions' height";
                }
        }
}
