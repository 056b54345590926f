// The saturation editor: its type menu, and the band drawing as it follows
// the parameters and the knobs' live values.
#include "EffectPanelTestSupport.h"

using namespace fxtest;

namespace
{
class SaturationTest : public ::testing::Test
{
protected:
    SaturationTest()
    {
        holdAt (frame, editor, 600, 500);
    }

    // The topmost pixel of a drawing of this size that the curve colours in column x.
    static int topOfCurve (SaturationDrawing& drawing, int x)
    {
        const auto image = guitest::snapshot (drawing);
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
                return y;
        return -1;
    }

    guitest::ScopedEditorLook look;
    guitest::TestEditorFrame frame { 1000 };
    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    knobtest::RecordingCommunication communication;
    SaturationComponent editor { processor.parameters, "SATIN", "SATOUT", "SATFREQ", "SATAMOUNT", "SATQ", "SATTYPE",
                                 manager, processor.modMatrixInterface, communication };
};
} // namespace

TEST_F (SaturationTest, LaysOutItsSixKnobsAroundTheDrawing)
{
    EXPECT_EQ (editor.getTitle(), "SATURATION");
    for (auto* caption : { &editor.inputCaption, &editor.outputCaption, &editor.dryWetCaption })
        EXPECT_LT (caption->getBottom(), editor.drawing.getY());
    for (auto* caption : { &editor.frequencyCaption, &editor.amountCaption, &editor.resonanceCaption })
        EXPECT_GE (caption->getY(), editor.drawing.getBottom());
    EXPECT_EQ (editor.dryWetKnob.getName(), "SATDRYWET");

    // Unit 5.5: margins 22 at the top and 16 at the sides, blocks of 49.
    EXPECT_EQ (editor.drawingArea, juce::Rectangle<int> (16, 22 + 49, 600 - 32, 49));
}

TEST_F (SaturationTest, TheTypeMenuTicksTheCurrentTypeAndAChoiceWritesIt)
{
    setRaw (processor.parameters, "SATTYPE", 2.0f);
    SaturationComponent second { processor.parameters, "SATIN", "SATOUT", "SATFREQ", "SATAMOUNT", "SATQ", "SATTYPE",
                                 manager, processor.modMatrixInterface, communication };

    int count = 0;
    const auto menu = second.drawing.createTypeMenu();
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        ++count;
        const auto& entry = item.getItem();
        EXPECT_EQ (entry.text, "Saturation Type " + juce::String (entry.itemID));
        EXPECT_EQ (entry.isTicked, entry.itemID == 2) << entry.itemID;
    }
    EXPECT_EQ (count, 5);

    second.drawing.onTypeChosen (3);
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("SATTYPE")->getValue(), 0.6f);
}

TEST_F (SaturationTest, TheBumpSitsAtItsFrequencyAndRisesWithTheAmount)
{
    auto& drawing = editor.drawing;
    drawing.setBounds (0, 0, 408, 108); // a plot of 400 × 100 inside 4-pixel margins
    drawing.resonance = 0.01f;

    struct Case { float frequency, centre; };
    for (const auto& c : { Case { 60.0f, 4.0f }, Case { 2000.0f, 4.0f + 0.604f * 400.0f }, Case { 8000.0f, 4.0f + 0.842f * 400.0f } })
        EXPECT_NEAR ((drawing.frequency = c.frequency, drawing.centreX()), c.centre, 1.0f) << c.frequency;

    drawing.frequency = 2000.0f;
    const auto centre = juce::roundToInt (drawing.centreX());
    drawing.amount = 30.0f;
    EXPECT_NEAR (topOfCurve (drawing, centre), 4, 1) << "amount 30 reaches the plot's top";
    drawing.amount = 0.0f;
    EXPECT_NEAR (topOfCurve (drawing, centre), 54, 1) << "amount 0 stays on the mid-line";

    // Q 10 collapses the bump to a spike: a little to the side stays low.
    drawing.amount = 30.0f;
    drawing.resonance = 10.0f;
    EXPECT_GT (topOfCurve (drawing, centre + 60), 40);
    drawing.resonance = 0.01f;
    EXPECT_LT (topOfCurve (drawing, centre + 60), 20);
}

TEST_F (SaturationTest, TheDrawingFollowsParametersAndTheKnobsLiveValues)
{
    setRaw (processor.parameters, "SATAMOUNT", 12.0f);
    EXPECT_TRUE (runMessagesUntil ([this] { return editor.drawing.amount == 12.0f; }));

    // A modulated frequency moves the bump within two clock ticks while the
    // parameter stays where it is.
    const auto before = raw (processor.parameters, "SATFREQ");
    editor.frequencyKnob.setIsModulated (true);
    editor.frequencyKnob.setModulatedValue (500.0f, 0.3f);
    frame.editorClock.tick();
    frame.editorClock.tick();
    EXPECT_FLOAT_EQ (editor.drawing.frequency, 500.0f);
    EXPECT_FLOAT_EQ (raw (processor.parameters, "SATFREQ"), before);
}
