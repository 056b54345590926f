/*
 * Checks the filter curve picture mostly by its pixels: a bench holds one button in a test frame,
 * gives it a state, takes a snapshot and counts the pixels that pass a colour test. What the
 * painters stored is read from the button's drawing after such a snapshot. Two tests skip the
 * bench and hand paths straight to the static curve helpers. The last two cover the type menu,
 * first as built by the button and then as a single entry that receives a mouse release.
 */
#include "gui/GuiTestSupport.h"
#include "gui/panels/modulators/FilterMenuItemComponent.h"
#include "gui/panels/modulators/FilterSelectButton.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/Palette.h"

#include <vector>

namespace
{
// Judges by tint, not by an exact colour, so faded fill and smoothed edges count too. Grey never
// passes, as its blue does not exceed its red; the sum is done in int, so a red near 255 cannot
// wrap round.
bool isCurveColour (juce::Colour c)
{
    return c.getAlpha() > 0x20 && c.getBlue() > c.getRed() + 30;
}

struct ButtonBench
{
    // The callback keeps a pointer to this bench, so a bench must stay where it was built and not
    // be copied.
    explicit ButtonBench (int width = 200, int height = 100)
    {
        button.setBounds (0, 0, width, height);
        frame.hold (button);
        button.onFilterTypeChanged = [this] (int t) { reported.push_back (t); };
    }

    // The state must be set before the snapshot: painting is what brings the values into the
    // drawing that some tests read afterwards.
    juce::Image draw (float cutoff, float resonance, float mix, float overdrive, int type)
    {
        button.setFilterState (cutoff, resonance, mix, overdrive, type);
        return guitest::snapshot (button);
    }

    guitest::TestEditorFrame frame;
    FilterSelectButton button;
    std::vector<int> reported;
};

// How many curve-coloured pixels a column of the picture holds.
int columnFill (const juce::Image& image, int x)
{
    return guitest::countPixels (image, { x, 0, 1, image.getHeight() }, isCurveColour);
}
}

TEST (FilterSelectButton, ReportsATypeChangeOnceAndIgnoresTheCurrentType)
{
    ButtonBench bench;

    // A new button already has type 2, so this call is no change and must stay silent.
    bench.button.setFilterType (2);
    EXPECT_TRUE (bench.reported.empty());

    bench.button.setFilterType (7);
    EXPECT_EQ (bench.reported, std::vector<int> { 7 });
    EXPECT_EQ (bench.button.filterType, 7);
    EXPECT_EQ (bench.button.drawing.filterType, 7);

    // Setting the whole state with the type already shown must add no second report.
    bench.button.setFilterState (500.0f, 1.0f, 1.0f, 0.0f, 7);
    EXPECT_EQ (bench.reported.size(), 1u);
}

TEST (FilterSelectButton, PaintersClampAndStoreWhatTheyDraw)
{
    struct Case
    {
        int type;
        float cutoff, resonance, mix;
        float drawnCutoff, drawnResonance, drawnMix;
    };

    // Cutoff is held to 20 … 20000 and resonance to 0 … 10: the first row's 10 and 12 become 20
    // and 10, the second row's 30000 and -1 become 20000 and 0.
    const Case cases[] {
        { 2, 10.0f, 12.0f, 1.4f, 20.0f, 10.0f, 1.4f },      // only type 10 holds its mix to 0 … 1
        { 5, 30000.0f, -1.0f, -0.5f, 20000.0f, 0.0f, -0.5f },
        { 10, 1000.0f, 3.0f, 1.4f, 1000.0f, 3.0f, 1.0f },
        { 10, 1000.0f, 3.0f, -2.0f, 1000.0f, 3.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        ButtonBench bench;
        bench.draw (c.cutoff, c.resonance, c.mix, 0.0f, c.type);
        EXPECT_FLOAT_EQ (bench.button.drawing.cutoff, c.drawnCutoff);
        EXPECT_FLOAT_EQ (bench.button.drawing.resonance, c.drawnResonance);
        EXPECT_FLOAT_EQ (bench.button.drawing.mix, c.drawnMix);
    }
}

TEST (FilterSelectButton, ResonanceAmountSettlesTheMiddleOfTheRangeOnFive)
{
    EXPECT_FLOAT_EQ (FilterDrawingManual::resonanceAmount (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (FilterDrawingManual::resonanceAmount (10.0f), 10.0f);
    EXPECT_FLOAT_EQ (FilterDrawingManual::resonanceAmount (4.5f), 5.0f);
    // Values one step either side of the middle mirror each other: 3.985 and 6.015 both lie 1.015
    // from 5. The tolerance is far below the shift of 0.015, so a plain pass-through would fail.
    EXPECT_NEAR (FilterDrawingManual::resonanceAmount (4.0f), 3.985f, 0.002f);
    EXPECT_NEAR (FilterDrawingManual::resonanceAmount (6.0f), 6.015f, 0.002f);
}

TEST (FilterSelectButton, EveryModelDrawsACurveAndOtherTypesOnlyTheBackground)
{
    // Runs past both ends of the valid types: -1, 0 and 11 must leave no curve pixel. A new bench
    // for each type keeps an earlier curve out of the count.
    for (int type = -1; type <= 11; ++type)
    {
        SCOPED_TRACE (type);
        ButtonBench bench;
        const auto image = bench.draw (1000.0f, 2.0f, 1.0f, 0.0f, type);
        const auto curvePixels = guitest::countPixels (image, isCurveColour);

        if (type >= 1 && type <= 10)
            EXPECT_GT (curvePixels, 200);
        else
            EXPECT_EQ (curvePixels, 0);
    }
}

TEST (FilterSelectButton, LowPassOpensAndHighPassClosesAsTheCutoffRises)
{
    // Column 150 lies above the stop band of a low cutoff and the pass band
    // of a high one: a low-pass fills more of it as the cutoff rises, a
    // high-pass less.
    for (int type : { 1, 2, 5, 6 })
    {
        SCOPED_TRACE (type);
        ButtonBench bench;
        const auto low = columnFill (bench.draw (100.0f, 0.0f, 1.0f, 0.0f, type), 150);
        const auto high = columnFill (bench.draw (15000.0f, 0.0f, 1.0f, 0.0f, type), 150);

        if (type <= 2)
            EXPECT_GT (high, low + 5);
        else
            EXPECT_LT (high, low - 5);
    }
}

TEST (FilterSelectButton, AButtonOfEightPixelsOrLessDrawsNothingVisible)
{
    for (int size : { 8, 5, 0 })
    {
        SCOPED_TRACE (size);
        // Size 0 is raised to 1, so that case runs on a picture of one pixel.
        ButtonBench bench (juce::jmax (size, 1), juce::jmax (size, 1));
        const auto image = bench.draw (1000.0f, 5.0f, 1.0f, 0.0f, 2);
        // Tests alpha alone, so a visible background would fail as well as a curve.
        EXPECT_EQ (guitest::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0x20; }), 0);
    }
}

TEST (FilterSelectButton, FillWithoutAUnitStillTerminatesAndStrokes)
{
    juce::Path curve;
    curve.startNewSubPath (0.0f, 20.0f);
    curve.lineTo (50.0f, 10.0f);

    const auto image = guitest::render (60, 40, [&] (juce::Graphics& g)
    {
        // The last argument is the unit, here 0. If the fill failed to end, this call would never
        // return, so reaching the count below is part of the test.
        FilterSelectButton::fillAndStrokeCurve (g, curve, Palette::cyan, { 0.0f, 0.0f, 60.0f, 40.0f }, 0.0f);
    });

    EXPECT_GT (guitest::countPixels (image, isCurveColour), 0);
}

TEST (FilterSelectButton, CurveIsHeldInsideItsArea)
{
    juce::Path wild;
    wild.startNewSubPath (-50.0f, 500.0f);
    wild.cubicTo (10.0f, -40.0f, 300.0f, 20.0f, 40.0f, 30.0f);
    wild.lineTo (1000.0f, 1000.0f);
    wild.closeSubPath();

    const juce::Rectangle<float> area (4.0f, 4.0f, 100.0f, 50.0f);
    const auto clamped = FilterSelectButton::clampCurveToArea (wild, area);

    int closes = 0;
    for (juce::Path::Iterator it (clamped); it.next();)
    {
        // A close element has no point of its own, so it is counted and its coordinates are not
        // looked at.
        if (it.elementType == juce::Path::Iterator::closePath)
        {
            ++closes;
            continue;
        }
        // Rectangle::contains leaves out the right and bottom edges, yet a clamped point may lie
        // exactly there: 1000, 1000 is held to 104, 54.
        EXPECT_TRUE (area.contains (it.x1, it.y1) || juce::approximatelyEqual (it.x1, area.getRight())
                     || juce::approximatelyEqual (it.y1, area.getBottom()));
    }
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (clamped.getBounds().getRight(), area.getRight());
    EXPECT_EQ (clamped.getBounds().getBottom(), area.getBottom());
}

TEST (FilterSelectButton, TypeMenuOffersTheTenModelsEachAnsweringWithItsOwnType)
{
    ButtonBench bench;
    guitest::snapshot (bench.button);   // the menu sizes its entries from the last paint
    // Chosen before the menu is built, so that entry 4 is the one marked as current.
    bench.button.setFilterType (4);
    auto menu = bench.button.createTypeMenu();

    int expectedType = 1;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        SCOPED_TRACE (expectedType);
        EXPECT_EQ (item.itemID, expectedType);
        EXPECT_EQ (item.text, juce::String (FilterSelectButton::typeTitles[(size_t) expectedType - 1]));

        auto* entry = dynamic_cast<FilterMenuItemComponent*> (item.customComponent.get());
        // Stops the test here on a null entry, before the lines below use it.
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->isCurrent, expectedType == 4);

        int w = 0, h = 0;
        entry->getIdealSize (w, h);
        // 1.75 times the button's width of 200, at its full height: the curve keeps its size and
        // the label gets the other 150.
        EXPECT_EQ (w, 350);
        EXPECT_EQ (h, 100);
        ++expectedType;
    }
    // Ten items take the counter from 1 to 11; an empty or short menu would get through the loop
    // unnoticed without this.
    EXPECT_EQ (expectedType, 11);

    // Titles and labels are separate tables that differ for type 8, at index 7. The menu's item
    // text comes from the titles.
    EXPECT_STREQ (FilterSelectButton::typeTitles[7], "KP HP");
    EXPECT_STREQ (FilterSelectButton::typeLabels[7], "KR HP");
}

TEST (FilterSelectButton, MenuEntryFramesTheCurrentTypeAndSelectsOnReleaseOverItsLabel)
{
    guitest::ScopedGuiScale scale (1000);
    guitest::ScopedEditorLook look;

    for (bool current : { true, false })
    {
        SCOPED_TRACE (current);
        std::vector<int> chosen;
        FilterMenuItemComponent entry (6, [&] (int t) { chosen.push_back (t); }, current, { 0.0f, 0.0f, 100.0f, 60.0f }, 5.5f);
        entry.setSize (175, 60);
        const auto image = guitest::snapshot (entry);

        // Columns 0 and 174 are the outermost of the 175, at half the height: the frame must show
        // at both sides for the current type and at neither for another.
        EXPECT_EQ (guitest::pixelNear (image, 0, 30, Palette::cyan), current);
        EXPECT_EQ (guitest::pixelNear (image, 174, 30, Palette::cyan), current);

        // Only the entry's own label shows, beside the curve.
        auto& label = entry.typeLabels[5];
        EXPECT_EQ (label.getText(), "HP4");
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (100, 0, 75, 60));
        EXPECT_TRUE (entry.typeLabels[0].getBounds().isEmpty());

        // The entry listens to its labels: a release over one arrives as
        // the label's event.
        entry.mouseUp (knobtest::mouseEvent (label, { 10.0f, 10.0f }, {}, { 10.0f, 10.0f }));
        // Expected in both rounds: choosing the type that is already current is reported too.
        EXPECT_EQ (chosen, std::vector<int> { 6 });
    }
}
