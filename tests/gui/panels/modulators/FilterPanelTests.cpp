#include "ModulatorTestSupport.h"
#include "gui/editor/GlobalSizer.h"
#include "gui/panels/modulators/FilterPanel.h"
#include "gui/toolkit/Palette.h"
#include "processor/ProcessorTestSupport.h"
#include "synth/SynthTestSupport.h"

using namespace modtest;

namespace
{
struct FilterBench : PanelBench
{
    FilterBench()
    {
        panel.setBounds (0, 0, 500, 330);
        frame.hold (panel);
        // Lay out again with the frame's unit, now that they sit in it.
        panel.resized();
        panel.filter1.resized();
        panel.filter2.resized();
        settle();
    }

    GlobalSizer sizer;
    FilterPanel panel { processor.parameters, sizer, manager, processor.modMatrixInterface, communication, processor };
};

juce::Colour outlineOf (juce::Button& b) { return b.findColour (juce::ComboBox::outlineColourId); }
}

TEST (FilterPanel, TabsSwapTheEditorsAndTheirColours)
{
    FilterBench bench;
    auto& p = bench.panel;

    EXPECT_TRUE (p.filter1.isVisible());
    EXPECT_FALSE (p.filter2.isVisible());
    EXPECT_EQ (outlineOf (p.filter1Button), Palette::cyan);
    EXPECT_EQ (outlineOf (p.filter2Button), Palette::gridGrey);
    EXPECT_EQ (p.titleLabel.getText(), "FILTERS");

    for (int round = 0; round < 2; ++round)   // a second click on the shown tab changes nothing
    {
        p.filter2Button.triggerClick();
        runMessages (5);
        EXPECT_FALSE (p.filter1.isVisible());
        EXPECT_TRUE (p.filter2.isVisible());
        EXPECT_EQ (outlineOf (p.filter1Button), Palette::gridGrey);
        EXPECT_EQ (outlineOf (p.filter2Button), Palette::cyan);
    }

    // Both editors always share one place, so a tab never moves a knob.
    EXPECT_EQ (p.filter1.getBounds(), p.filter2.getBounds());
    EXPECT_EQ (p.filter1.getX(), (int) (0.3514 * 500));
}

TEST (FilterPanel, SwitchedOffFilterIsFadedAlsoWhenSwitchedFromAnotherThread)
{
    FilterBench bench;
    auto& p = bench.panel;
    EXPECT_FLOAT_EQ (p.filter1.getAlpha(), 1.0f);

    bench.set ("FILTER1ONOFF", 0.0f);
    bench.settle();
    EXPECT_FLOAT_EQ (p.filter1.getAlpha(), 0.2f);

    OffThreadWatch watch (p);
    automateFromThread (bench, { { "FILTER1ONOFF", { 1.0f, 0.0f } }, { "FILTER2ONOFF", { 0.0f, 1.0f } },
                                 { "FILTERTYPE", { 3.0f, 7.0f } }, { "FILTER2RES", { 2.0f, 8.0f } } });
    EXPECT_EQ (watch.offThreadChanges.load(), 0);

    bench.set ("FILTER1ONOFF", 1.0f);
    bench.set ("FILTER2ONOFF", 0.0f);
    bench.settle();
    EXPECT_FLOAT_EQ (p.filter1.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (p.filter2.getAlpha(), 0.2f);
    EXPECT_EQ (p.filter1.filterSelectButton.filterType, 7);
}

TEST (FilterPanel, FrameTopLineStartsAtTheTitle)
{
    FilterBench bench;
    auto& p = bench.panel;
    const auto image = guitest::snapshot (p);

    // At unit 5.5 the frame's top line runs at y 7 from the title's right
    // edge; between the corner square and the title it is left open.
    const int lineY = 7;
    EXPECT_GT (image.getPixelAt (p.titleLabel.getRight() + 10, lineY).getAlpha(), 0x40);
    EXPECT_EQ (image.getPixelAt (p.titleLabel.getX() - 2, lineY).getAlpha(), 0);
    EXPECT_GT (p.titleLabel.getX(), p.filter1.getX() + 5);
}

// FILTER 2 is off by default: while a chord plays, its faded picture shows
// its knob's cutoff rather than a sliver at the left edge; switched on, it
// follows the voices, and switched off again, its knob.
TEST (FilterPanel, ASwitchedOffFiltersPictureShowsItsKnobsCutoffWhileVoicesSound)
{
    FilterBench bench;
    auto& processor = bench.processor;
    auto& drawing = bench.panel.filter2.filterSelectButton.drawing;
    processor.prepareToPlay (processortest::sampleRate, processortest::blockSize);
    bench.set ("FILTER2FREQ", 5000.0f);
    ASSERT_EQ (bench.raw ("FILTER2ONOFF"), 0.0f);
    bench.panel.filter2Button.triggerClick();

    processortest::render (processor, 8, { { 0, synthtest::noteOn (60) }, { 0, synthtest::noteOn (64) } });
    bench.settle();
    ASSERT_NE (processor.liveCutoff1.load(), 0.0f) << "voices sound";
    EXPECT_FLOAT_EQ (drawing.cutoff, bench.raw ("FILTER2FREQ"));
    EXPECT_FLOAT_EQ (bench.panel.filter2.getAlpha(), 0.2f);

    bench.set ("FILTER2ONOFF", 1.0f);
    processortest::render (processor, 2);
    bench.settle();
    EXPECT_FLOAT_EQ (drawing.cutoff, processor.liveCutoff2.load());

    bench.set ("FILTER2ONOFF", 0.0f);
    processortest::render (processor, 2);
    bench.settle();
    EXPECT_FLOAT_EQ (drawing.cutoff, bench.raw ("FILTER2FREQ"));
    processor.releaseResources();
}
