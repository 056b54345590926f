/*
 * Checks an envelope panel at a fixed size and unit, so that its layout can be stated in exact
 * pixels. The bench places the panel in a frame, lays it out again with the frame's unit and lets
 * pending updates settle; tests then read component bounds, pixels of a snapshot or the fields of
 * the picture. Parameter changes reach the picture only once messages have run, whichever thread
 * made them, so each test settles or runs messages before it looks.
 */
#include "ModulatorTestSupport.h"
#include "gui/panels/modulators/ADSRPanel.h"
#include "gui/toolkit/Palette.h"

using namespace modtest;

namespace
{
struct AdsrBench : PanelBench
{
    AdsrBench() : PanelBench (909)   // unit 5 (909 × 0.0055 ≈ 5.0)
    {
        // The three fields are multiples of one unit (5, 2 × 5, 7 × 5) and have to be changed
        // together, or parts of the layout would use different scales.
        frame.editorScale.unit = 5.0f;
        frame.editorScale.unitTimes2 = 10.0f;
        frame.editorScale.unitTimes7 = 35.0f;
        panel.setBounds (0, 0, 300, 200);
        frame.hold (panel);
        panel.resized();   // with the frame's unit, now that it sits in it
        settle();
    }

    // As a member of the derived bench, the panel is destroyed before the base's processor,
    // manager and frame, to which it is attached.
    ADSRPanel panel { "ADSR1", processor.parameters, processor, "ATTACK", "DECAY", "SUSTAIN", "RELEASE", "ADSR1SHAPE",
                      manager, processor.modMatrixInterface, communication };
};
}

TEST (ADSRPanel, LayoutRuledLinesAndBrackets)
{
    AdsrBench bench;
    auto& p = bench.panel;
    // On 300 × 200 this leaves 20 pixels (four units) at the left, right and top, and takes half
    // the height. The captions below split the 260 into four columns of 65.
    EXPECT_EQ (p.display.getBounds(), juce::Rectangle<int> (20, 20, 260, 100));

    for (auto [name, text, column] : { std::tuple { "Attack", "A", 0 }, std::tuple { "Decay", "D", 1 },
                                       std::tuple { "Sustain", "S", 2 }, std::tuple { "Release", "R", 3 } })
    {
        juce::Label* caption = nullptr;
        for (auto* c : p.getChildren())
            if (c->getName() == name)
                caption = dynamic_cast<juce::Label*> (c);
        ASSERT_NE (caption, nullptr) << name;
        EXPECT_EQ (caption->getText(), text);
        EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (20 + 65 * column, 120, 65, 10));
    }

    // Hide the picture to see the backdrop alone.
    p.display.setVisible (false);
    const auto image = guitest::snapshot (p);
    const auto isLine = [&] (int y) { return guitest::countPixels (image, { 100, y, 1, 1 }, [] (juce::Colour c) { return c.getAlpha() > 0; }) > 0; };

    int lines = 0;
    // Counts a line where a lit pixel follows an unlit one, so a line two pixels thick counts
    // once. One line per unit from 25 to 115 makes (115 - 25) / 5 + 1 = 19.
    for (int y = 21; y < 120; ++y)
        lines += isLine (y) && ! isLine (y - 1) ? 1 : 0;
    EXPECT_EQ (lines, 19);
    EXPECT_TRUE (isLine (25));
    EXPECT_TRUE (isLine (115));
    EXPECT_FALSE (isLine (20));

    // The top-left bracket's corner is at (15, 15): strokes run right and
    // down from it, and its inside stays empty.
    EXPECT_GT (image.getPixelAt (15, 15).getAlpha(), 0x80);
    EXPECT_GT (image.getPixelAt (18, 15).getAlpha(), 0x60);
    EXPECT_GT (image.getPixelAt (15, 18).getAlpha(), 0x60);
    EXPECT_EQ (image.getPixelAt (18, 18).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (13, 13).getAlpha(), 0);
}

TEST (ADSRPanel, PictureFollowsItsParametersAlsoFromAnotherThread)
{
    AdsrBench bench;
    auto& d = bench.panel.display;

    bench.set ("ADSR1SHAPE", 5.0f);
    bench.set ("DECAY", 2.0f);
    bench.set ("SUSTAIN", 0.25f);
    bench.settle();
    EXPECT_EQ (d.shape, 5);
    EXPECT_NE (d.curveTable, nullptr);
    EXPECT_FLOAT_EQ (d.decay, 2.0f);
    EXPECT_FLOAT_EQ (d.sustain, 0.25f);

    // Set up before the automation starts, so that it sees changes made while the other thread is
    // writing.
    OffThreadWatch watch (bench.panel);
    automateFromThread (bench, { { "ADSR1SHAPE", { 2.0f, 9.0f, 0.0f, 12.0f } }, { "ATTACK", { 0.1f, 3.0f } },
                                 { "RELEASE", { 1.0f, 4.0f } } });
    EXPECT_EQ (watch.offThreadChanges.load(), 0);
    // The last value of each sequence has to win, whatever number of steps in between were drawn.
    EXPECT_EQ (d.shape, 12);
    EXPECT_FLOAT_EQ (d.release, 4.0f);
}

TEST (ADSRPanel, AClickOnThePictureAsksForTheMenu)
{
    AdsrBench bench;
    int requests = 0;
    bench.panel.onShapeMenuRequested = [&] { ++requests; };

    // The middle of the picture, whose bounds run from 20 to 280 across and from 20 to 120 down.
    auto* button = bench.panel.getComponentAt (150, 70);
    ASSERT_NE (dynamic_cast<juce::Button*> (button), nullptr);
    dynamic_cast<juce::Button*> (button)->triggerClick();
    runMessages (10);
    EXPECT_EQ (requests, 1);
}
