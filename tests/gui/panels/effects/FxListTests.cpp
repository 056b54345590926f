// The effect list's rows as a drag passes over them and as they are drawn,
// and the name moves of the list's data.
#include "EffectPanelTestSupport.h"
#include "gui/panels/effects/FxListBoxItemData.h"

using namespace fxtest;

namespace
{
// Exercises the effect list at two levels: rows inside a panel receive hand-made drag calls and
// are checked by their flags and pixels, while the list's data is tested alone, without a panel.
// Row tests call the drag methods directly, so no mouse or drag container takes part.
class FxListTest : public PanelFixture
{
protected:
    // Places the drag at the middle of the target's width and at the given height. Without a
    // source it uses row 0, which imitates dragging the first row; the description is the same for
    // every source.
    juce::DragAndDropTarget::SourceDetails over (FxListComponent& target, int y, juce::Component* source = nullptr)
    {
        return { juce::var ("DraggableListBoxItem"), source != nullptr ? source : row (0), { target.getWidth() / 2, y } };
    }
};
} // namespace

TEST_F (FxListTest, ADragShowsTheInsertionLineOfTheHalfItIsOver)
{
    auto& target = *row (2);
    const auto h = target.getHeight();

    struct Case { int y; bool above, below; };
    // A quarter of the way down is the upper half and three quarters the lower. A drag at y 0, on
    // the edge itself, counts as neither and clears both flags.
    for (const auto& c : { Case { h / 4, true, false }, Case { 3 * h / 4, false, true }, Case { 0, false, false } })
    {
        SCOPED_TRACE (c.y);
        target.itemDragMove (over (target, c.y));
        EXPECT_EQ (target.lineAbove, c.above);
        EXPECT_EQ (target.lineBelow, c.below);
    }

    // The last case left both lines off, so entering has to switch the lower one on by itself
    // before the snapshot.
    target.itemDragEnter (over (target, 3 * h / 4));
    const auto image = guitest::snapshot (target);
    const auto t = (int) frame.editorScale.unit;
    // The sample point lies 20 pixels to the right of 17% of the width and one unit above the
    // bottom edge, on the lower insertion line.
    const auto textLeft = juce::roundToInt (0.17 * target.getWidth());
    EXPECT_TRUE (guitest::pixelNear (image, textLeft + 20, h - t, Palette::red.withAlpha ((juce::uint8) 0xb2), 12));

    target.itemDragExit (over (target, 0));
    EXPECT_FALSE (target.lineAbove || target.lineBelow);
}

TEST_F (FxListTest, OnlyTheSelectedRowIsWhiteAndTheSwitchShowsOnOrOff)
{
    setRaw (processor.parameters, "FILTERBYPASS", 1.0f);
    runMessages (20);

    // The edge pixel is only partly covered, so its alpha is set to full before comparing; the
    // tolerance of 40 takes up what blending does to the colour.
    const auto boxEdgeColour = [this] (int index)
    {
        auto& listRow = *row (index);
        const auto image = guitest::snapshot (listRow);
        // The name box's top edge, half a pixel of it inside the row.
        return image.getPixelAt (listRow.getWidth() / 2, 0).withAlpha ((juce::uint8) 0xff);
    };

    EXPECT_TRUE (guitest::coloursNear (boxEdgeColour (0), Palette::white, 40)) << guitest::describe (boxEdgeColour (0));
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE (guitest::coloursNear (boxEdgeColour (i), Palette::grey, 40)) << i << guitest::describe (boxEdgeColour (i));

    // Row 1 is FILTER, whose bypass parameter was set to 1 above; CHORUS in row 2 was left alone.
    EXPECT_TRUE (row (1)->bypassToggle.state.load());
    EXPECT_FALSE (row (2)->bypassToggle.state.load());
    EXPECT_EQ (row (1)->bypassToggle.onColour, Palette::accentRed);
    EXPECT_EQ (row (1)->bypassToggle.offColour, Palette::grey);
}

TEST_F (FxListTest, AModulationSourceDroppedOnTheListMovesNothing)
{
    juce::Label source ("LFO1", "LFO1");
    auto& target = *row (1);
    // The description still says a list item, so only the source component, a label and not a row,
    // tells this drag from a reordering one.
    target.itemDragMove (over (target, target.getHeight() / 4, &source));
    EXPECT_TRUE (target.lineAbove) << "the line shows for any source";

    target.itemDropped (over (target, target.getHeight() / 4, &source));
    runMessages (20);
    EXPECT_EQ (names(), (juce::StringArray { "SATURATION", "FILTER", "CHORUS", "FLUTTER", "DELAY", "REVERB" }));
}

TEST (FxListBoxItemData, MovesStayInsideTheListAndAlwaysReportTheOrder)
{
    FxListBoxItemData data (nullptr);
    int reports = 0;
    data.onOrderChanged = [&reports] { ++reports; };

    struct Case { bool before; int from, to; const char* order; };
    // Moving A after F gives BCDEFA, and F before A gives FABCDE. The others must change nothing:
    // 9 and -1 lie outside the list, 3 to 3 is the same place, and B already stands before C.
    const Case cases[] = {
        { false, 0, 5, "BCDEFA" }, { true, 5, 0, "FABCDE" }, { false, 9, 1, "ABCDEF" },
        { true, -1, 2, "ABCDEF" }, { false, 3, 3, "ABCDEF" }, { true, 1, 2, "ABCDEF" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before ? "before " : "after ") + juce::String (c.from) + " " + juce::String (c.to));
        data.effectNames = juce::StringArray::fromTokens ("A B C D E F", false);
        reports = 0;
        c.before ? data.moveBefore (c.from, c.to) : data.moveAfter (c.from, c.to);
        EXPECT_EQ (data.effectNames.joinIntoString (""), c.order);
        // One report is due even when the order stays the same, so a listener must not take a
        // report as proof of a move.
        EXPECT_EQ (reports, 1);
    }

    data.selectedName = "C";
    data.activeFlags = { true, false, true, false, true, false };
    data.effectNames = juce::StringArray::fromTokens ("A B C", false);
    data.updateRowStates();
    // 2 marks the selected name, 1 an active effect and 0 the rest. C is active too, but selection
    // wins. Index 4 has no name any more and still gets 1 from its flag.
    EXPECT_EQ (data.rowStates, (std::array<int, 6> { 1, 0, 2, 0, 1, 0 }));
}
