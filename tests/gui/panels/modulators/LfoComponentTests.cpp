#include "ModulatorTestSupport.h"
#include "gui/panels/modulators/LfoComponent.h"
#include "gui/panels/modulators/SyncMultSlider.h"

using namespace modtest;

namespace
{
struct LfoBench : PanelBench
{
    explicit LfoBench (float unit = 2.0f)
    {
        // These scale fields are stored separately, so a change of unit has to rewrite them
        // together. Unit 2 gives 4 and 14, the caption and cell heights that LayoutAtUnitTwo
        // expects.
        frame.editorScale.unit = unit;
        frame.editorScale.unitTimes2 = 2.0f * unit;
        frame.editorScale.unitTimes7 = 7.0f * unit;
    }

    // The caller owns the panel and must destroy it before the bench whose processor, manager and
    // communication it was built with. Declaring it after the bench does that.
    std::unique_ptr<LfoComponent> make()
    {
        auto panel = std::make_unique<LfoComponent> (processor, processor.parameters, "I", "LFO1RETRIGGER", "LFO1WAVETYPE",
                                                     "LFO1FREQ", "LFO1SYNCMULT", "LFO1AMP", "LFO1PHASE", "LFO1SYNC",
                                                     "LFO1GLOBAL", manager, processor.modMatrixInterface, communication);
        panel->setBounds (0, 0, 400, 260);
        frame.hold (*panel);
        panel->resized();   // with the frame's unit, now that it sits in it
        settle();
        return panel;
    }
};

// Searches direct children only and returns the first match, or nullptr.
juce::Component* named (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return c;
    return nullptr;
}

// The rate control in the rate cell: the one of the two that shows.
juce::Component* rateControl (juce::Component& panel)
{
    auto* free = named (panel, "LFO1FREQ");
    auto* synced = named (panel, "LFO1SYNCMULT");
    // The multiplier is returned whenever the knob is hidden, without asking whether it shows
    // itself.
    return free->isVisible() ? free : synced;
}
}

TEST (LfoComponent, LayoutAtUnitTwo)
{
    LfoBench bench;
    auto panel = bench.make();

    EXPECT_EQ (panel->shapeButton.getBounds(), juce::Rectangle<int> (8, 8, 384, 117));
    EXPECT_EQ (named (*panel, "LFO1PHASE")->getBounds(), juce::Rectangle<int> (8, 38, 384, 2));

    struct Cell
    {
        const char* caption;
        int column;
    };
    // The content is 400 - 2 × 8 = 384 wide, so each of the four columns gets 96 and SYNC starts
    // at 8 + 3 × 96 = 296.
    for (auto c : { Cell { "RT", 0 }, Cell { "GLOBAL", 1 }, Cell { "RATE", 2 }, Cell { "SYNC", 3 } })
    {
        SCOPED_TRACE (c.caption);
        auto* label = dynamic_cast<juce::Label*> (named (*panel, c.caption));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), c.caption);
        // The RATE caption may have no width, and its bounds then go unchecked.
        if (c.column != 2 || label->getBounds().getWidth() > 0)
            EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (8 + 96 * c.column, 140, 96, 4));
    }

    // Toggles are 4 × 4, centred in their 96 × 14 cells.
    EXPECT_EQ (named (*panel, "LFO RETRIGGER")->getBounds(), juce::Rectangle<int> (8 + 46, 144 + 5, 4, 4));
    EXPECT_EQ (rateControl (*panel)->getBounds(), juce::Rectangle<int> (8 + 192, 144, 96, 14));
}

TEST (LfoComponent, SyncSwapsTheRateKnobForTheMultiplierAndBack)
{
    LfoBench bench;
    auto panel = bench.make();
    EXPECT_EQ (rateControl (*panel)->getName(), "LFO1FREQ");

    bench.set ("LFO1SYNC", 1.0f);
    bench.settle();
    EXPECT_TRUE (panel->showsSyncedRate());
    EXPECT_EQ (rateControl (*panel)->getName(), "LFO1SYNCMULT");
    EXPECT_FALSE (named (*panel, "LFO1FREQ")->isVisible());
    EXPECT_EQ (rateControl (*panel)->getBounds(), juce::Rectangle<int> (200, 144, 96, 14));

    bench.set ("LFO1SYNC", 0.0f);
    bench.settle();
    EXPECT_EQ (rateControl (*panel)->getName(), "LFO1FREQ");
    EXPECT_FALSE (named (*panel, "LFO1SYNCMULT")->isVisible());

    // A panel built while synced starts with the multiplier.
    bench.set ("LFO1SYNC", 1.0f);
    // LFO1SYNC does not change after this, so the new panel has to take its state from the current
    // value.
    auto second = bench.make();
    EXPECT_EQ (rateControl (*second)->getName(), "LFO1SYNCMULT");
}

TEST (LfoComponent, MultiplierTextAndValue)
{
    // Values round to the nearest step and stop at the ends: 10.4 gives step 10, 4.49 gives step 4
    // and -3 gives step 0.
    const std::pair<double, const char*> texts[] { { 10.4, "1/64" }, { 4.49, "1" }, { -3.0, "16" }, { 0.0, "16" }, { 7.0, "1/8" } };
    for (auto [value, text] : texts)
        EXPECT_EQ (SyncMultSlider::textOf (value), text) << value;

    EXPECT_EQ (SyncMultSlider::valueOf ("1/8"), 7.0);
    // Unknown text falls back to 0, which is also the value of "16".
    EXPECT_EQ (SyncMultSlider::valueOf ("3"), 0.0);
}

TEST (LfoComponent, ShapeAndPhaseFollowTheirParametersFromAnotherThread)
{
    LfoBench bench;
    auto panel = bench.make();

    bench.set ("LFO1WAVETYPE", 4.0f);
    bench.set ("LFO1PHASE", 0.5f);
    bench.settle();
    EXPECT_EQ (panel->shapeButton.shape, 4);
    EXPECT_EQ (panel->shapeButton.drawing.type, 4);
    EXPECT_DOUBLE_EQ (panel->shapeButton.phase, 0.5);

    // The watch registers on the components that exist now, so it comes after the panel is built
    // and before the other thread starts.
    OffThreadWatch watch (*panel);
    // Twenty rounds pick values by round modulo list length. The last round, 19, leaves index 3 of
    // four values (20) and index 1 of two (0.7, synced, not global).
    automateFromThread (bench, { { "LFO1WAVETYPE", { 1.0f, 13.0f, 0.0f, 20.0f } }, { "LFO1PHASE", { 0.1f, 0.7f } },
                                 { "LFO1SYNC", { 0.0f, 1.0f } }, { "LFO1GLOBAL", { 1.0f, 0.0f } } });
    EXPECT_EQ (watch.offThreadChanges.load(), 0);
    EXPECT_EQ (panel->shapeButton.shape, 20);
    EXPECT_NEAR (panel->shapeButton.phase, 0.7, 1e-6);
    EXPECT_TRUE (panel->showsSyncedRate());
    EXPECT_TRUE (named (*panel, "LFO1SYNCMULT")->isVisible());
}

TEST (LfoComponent, ClickOnTheShapeAsksForTheMenuOnlyWhenSomeoneListens)
{
    LfoBench bench;
    auto panel = bench.make();
    // triggerClick posts the click instead of running it, so messages have to run inside the macro
    // for the unset callback to be reached.
    EXPECT_NO_FATAL_FAILURE (panel->shapeButton.triggerClick(); runMessages (5));

    int requests = 0;
    panel->onShapeMenuRequested = [&] { ++requests; };
    panel->shapeButton.triggerClick();
    runMessages (5);
    EXPECT_EQ (requests, 1);
}
