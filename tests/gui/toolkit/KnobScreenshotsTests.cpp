// Pictures of the knobs, toggles and band sliders for a reviewer, written to
// <build folder>/screenshots/: each also checks a few pixels of what it shows.
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "gui/toolkit/TavrinSliderAttachment.h"
#include "gui/toolkit/TwoThumbSliderLAF.h"
#include "gui/toolkit/TwoValueSliderAttachment.h"
#include "processor/QuorvaneAudioProcessor.h"

using namespace knobtest;

namespace
{

// A dark panel holding children laid out in rows of cells.
struct Board : juce::Component
{
    // An opaque, known background: translucent parts blend with it, and checks for an empty spot
    // compare against this colour.
    void paint (juce::Graphics& g) override { g.fillAll (Palette::nearBlack); }

    // The bounds are computed once, here, so cell sizes must be set before the first call. With
    // the defaults, column 1, row 0 gives x 95, y 5 and a size of 80 by 80. The board doesn't own
    // the child; the caller keeps it alive.
    void place (juce::Component& child, int column, int row)
    {
        addAndMakeVisible (child);
        child.setBounds (column * cellWidth + margin, row * cellHeight + margin, cellWidth - 2 * margin, cellHeight - 2 * margin);
    }

    int cellWidth = 90, cellHeight = 90, margin = 5;
};

// Members are built in this order and destroyed in reverse, so the scale and the look are in place
// before the processor and outlast it. Knobs are locals of a test body and so go before the
// manager and communication they were given.
class KnobScreenshots : public ::testing::Test
{
protected:
    // Gives the caller a knob with the range 0 to 1, so that a proportion such as 0.3 is also its
    // value. It starts unmodulated as far as this helper goes; tests add a live value themselves.
    std::unique_ptr<TavrinSlider> knob (float proportion, int style = TavrinSlider::KnobStyle::arc, bool bipolar = false)
    {
        auto k = std::make_unique<TavrinSlider> (manager, communication, "REVERBDRYWET", true);
        k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k->setRange (0.0, 1.0);
        k->knobStyle = style;
        k->isBipolar = bipolar;
        k->setBaseValue (proportion, proportion);
        return k;
    }

    guitest::ScopedGuiScale scale { guitest::narrowEditorWidth };
    guitest::ScopedEditorLook look;
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    RecordingCommunication communication;
};
} // namespace

TEST_F (KnobScreenshots, ArcKnobsPlainBipolarAndModulated)
{
    Board board;
    std::vector<std::unique_ptr<TavrinSlider>> knobs;
    const float values[] { 0.0f, 0.5f, 1.0f };

    // Six knobs: the upper row plain, the lower bipolar, with 0, 0.5 and 1 from left to right.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The vector owns the knobs and is declared after the board, so they are destroyed
            // first and take themselves out of their parent.
            knobs.push_back (knob (values[column], TavrinSlider::KnobStyle::arc, row == 1));
            board.place (*knobs.back(), column, row);
        }

    // A modulated knob: base 0.3, live value 0.8, its ring between them.
    knobs.push_back (knob (0.3f));
    knobs.back()->setModulatedValue (0.8f, 0.8f);
    knobs.back()->setIsModulated (true);
    board.place (*knobs.back(), 3, 0);

    // 360 by 180 pixels; the cell at column 3, row 1 stays empty.
    board.setSize (4 * board.cellWidth, 2 * board.cellHeight);
    runMessages();
    const auto image = guitest::snapshot (board);
    guitest::saveScreenshot (image, "knobs-arc");

    // Cell (column, row) has its knob's centre at (90 column + 45, 90 row + 45), radius 34.5.
    const auto at = [&image] (int column, int row, float radius, float angle)
    {
        // Angles run clockwise from the top, hence sine for x and a subtracted cosine for y. For
        // cell (0, 0), radius 34.5 and -0.5 pi this reads the nine o'clock point, near x 10.5, y
        // 45.
        return image.getPixelAt (juce::roundToInt ((float) (90 * column + 45) + radius * std::sin (angle)),
                                 juce::roundToInt ((float) (90 * row + 45) - radius * std::cos (angle)));
    };
    const auto pi = juce::MathConstants<float>::pi;
    // Blue must lead red by more than 40, so greys and the dark background don't count.
    const auto bluish = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 40; };
    // A plain arc grows clockwise from the lower left: nine o'clock is still bare at 0 and covered
    // by 0.5, three o'clock is covered at 1. A bipolar arc grows from the top to either side
    // instead, so nine o'clock is covered only towards 0.
    EXPECT_FALSE (bluish (at (0, 0, 34.5f, -0.5f * pi))) << "plain at 0";
    EXPECT_TRUE (bluish (at (1, 0, 34.5f, -0.5f * pi))) << "plain at 0.5";
    EXPECT_TRUE (bluish (at (2, 0, 34.5f, 0.5f * pi))) << "plain at 1";
    EXPECT_TRUE (bluish (at (0, 1, 34.5f, -0.5f * pi))) << "bipolar at 0 reaches down the left";
    EXPECT_FALSE (bluish (at (1, 1, 34.5f, -0.5f * pi))) << "bipolar at 0.5 shows next to nothing";
    EXPECT_FALSE (bluish (at (2, 1, 34.5f, -0.5f * pi))) << "bipolar at 1 runs down the right";
    // The ring lies 4.1 pixels outside the value arc. The angle, 54 degrees right of the top,
    // falls between the base and the live value.
    const auto ring = at (3, 0, 38.6f, 0.3f * pi);
    EXPECT_GT (ring.getRed(), ring.getBlue() + 60) << guitest::describe (ring);
}

TEST_F (KnobScreenshots, BarStyles)
{
    Board board;
    // Set before any place call, which reads them; less the margins, each child is 190 by 90.
    board.cellWidth = 200;
    board.cellHeight = 100;

    auto bar = knob (0.4f, TavrinSlider::KnobStyle::bar);
    auto vertical = knob (0.4f, TavrinSlider::KnobStyle::verticalBar);
    auto plainBar = knob (0.4f, TavrinSlider::KnobStyle::barNoModulation);
    for (auto* k : { bar.get(), vertical.get(), plainBar.get() })
    {
        // All three get the same base and live value, so a missing modulation layer can come only
        // from the style.
        k->setModulatedValue (0.7f, 0.7f);
        k->setIsModulated (true);
    }
    board.place (*bar, 0, 0);
    board.place (*vertical, 1, 0);
    board.place (*plainBar, 2, 0);
    board.setSize (600, 100);
    runMessages();

    const auto image = guitest::snapshot (board);
    guitest::saveScreenshot (image, "knob-styles");

    // Style 1: the modulation layer above the bar between 0.4 and 0.7 of 190.
    const auto layer = image.getPixelAt (5 + 105, 50 - 6);
    // Column 105 of 190 is 0.55 of the width, midway between 0.4 and 0.7; the row is 6 above the
    // centre line.
    EXPECT_GT (layer.getRed(), layer.getBlue() + 60) << guitest::describe (layer);
    // Style 4: none.
    const auto noLayer = image.getPixelAt (405 + 105, 50 - 6);
    // The same spot in the third cell, whose child starts at x 405; only the board's background
    // may show there.
    EXPECT_TRUE (guitest::coloursNear (noLayer, Palette::nearBlack, 2)) << guitest::describe (noLayer);
    // Style 2: filled from the bottom.
    EXPECT_TRUE (guitest::pixelNear (image, 300, 50 + 20, Palette::cyan, 4));
}

TEST_F (KnobScreenshots, Toggles)
{
    Board board;
    board.cellWidth = 60;
    board.cellHeight = 30;

    const juce::Colour colours[] { Palette::accentRed, Palette::cyan, Palette::sand };
    std::vector<std::unique_ptr<QuorToggleButton>> toggles;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row)
        {
            // Counts down each column: column 0 gives OSC1ON and OSC2ON, column 2 ends with
            // OSC6ON.
            auto id = juce::String ("OSC") + juce::String (column * 2 + row + 1) + "ON";
            // The state is set on the parameter and not on the button, so the picture also shows
            // that the toggle follows its parameter.
            processor.parameters.getParameter (id)->setValueNotifyingHost (row == 0 ? 1.0f : 0.0f);
            auto& toggle = *toggles.emplace_back (std::make_unique<QuorToggleButton> (id, processor.parameters, id));
            toggle.onColour = colours[column];
            // 0x33 is 51 of 255, the same colour at 20 percent.
            toggle.offColour = colours[column].withAlpha ((juce::uint8) 0x33);
            board.place (toggle, column, row);
        }
    board.setSize (180, 60);
    runMessages();

    const auto image = guitest::snapshot (board);
    guitest::saveScreenshot (image, "toggles");
    EXPECT_TRUE (guitest::pixelNear (image, 30, 15, Palette::accentRed, 2)) << "on";
    // The off colour is translucent, so the expected pixel is that colour blended over the board's
    // background.
    EXPECT_TRUE (guitest::pixelNear (image, 30, 45, Palette::nearBlack.overlaidWith (Palette::accentRed.withAlpha ((juce::uint8) 0x33)), 3)) << "off";
}

TEST_F (KnobScreenshots, BandSliders)
{
    // The host-facing setter takes 0 to 1, so the plain value goes through the parameter's own
    // range first.
    processor.parameters.getParameter ("CHORUSHP")->setValueNotifyingHost (
        processor.parameters.getParameter ("CHORUSHP")->convertTo0to1 (200.0f));
    processor.parameters.getParameter ("CHORUSLP")->setValueNotifyingHost (
        processor.parameters.getParameter ("CHORUSLP")->convertTo0to1 (8000.0f));

    Board board;
    board.cellWidth = 400;
    board.cellHeight = 40;
    // Declared before the sliders that point to it, so it is destroyed after them.
    TwoThumbSliderLAF bandLook;
    juce::Slider enabled, disabled;
    std::vector<std::unique_ptr<TwoValueSliderAttachment>> attachments;
    for (auto* slider : { &enabled, &disabled })
    {
        slider->setSliderStyle (juce::Slider::TwoValueHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&bandLook);
        // Both sliders follow the same two parameters, so they show the same band and differ only
        // in being enabled.
        attachments.push_back (std::make_unique<TwoValueSliderAttachment> (processor.parameters, "CHORUSHP", "CHORUSLP", *slider));
    }
    disabled.setEnabled (false);
    board.place (enabled, 0, 0);
    board.place (disabled, 0, 1);
    board.setSize (400, 80);

    const auto image = guitest::snapshot (board);
    guitest::saveScreenshot (image, "band-sliders");

    // getPositionOfValue is relative to the slider, so the margin of 5 is added; 5 + 15 is the
    // middle of its 30 pixel height. 2000 lies inside the band from 200 to 8000.
    const auto rangeBar = image.getPixelAt (5 + juce::roundToInt (enabled.getPositionOfValue (2000.0)), 5 + 15);
    EXPECT_GT (rangeBar.getBlue(), rangeBar.getRed() + 60) << guitest::describe (rangeBar);
    // 15000 lies above the upper end of the band, where only the background shows.
    const auto outside = image.getPixelAt (5 + juce::roundToInt (enabled.getPositionOfValue (15000.0)), 5 + 15);
    EXPECT_TRUE (guitest::coloursNear (outside, Palette::nearBlack, 2)) << guitest::describe (outside);

    // The attachments go while their sliders and parameters still exist, then the sliders let go
    // of the look before it is destroyed.
    attachments.clear();
    enabled.setLookAndFeel (nullptr);
    disabled.setLookAndFeel (nullptr);
}
