// The amount knob of a matrix row with its range-only attachment, and the
// plain caption labels.
#include "gui/GuiTestSupport.h"
#include "gui/panels/matrix/IndependentTavrinSliderAttachment.h"
#include "gui/panels/matrix/MatrixAmpSlider.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/TavrinTitleLabel.h"
#include "processor/QuorvaneAudioProcessor.h"

using namespace knobtest;

namespace
{
// What a host would hear of any parameter of the processor.
struct AnyParameter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Beginnings and ends share one counter, so a complete gesture would add two.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }
    int changes = 0, gestures = 0;
};

// Holds a matrix amount knob whose attachment is given a range but no parameter. The listener on
// the processor shows whether using the knob reaches any parameter, and the callback collects the
// second sources that drops produce.
class AmountKnob : public ::testing::Test
{
protected:
    AmountKnob()
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setSize (40, 40);
        processor.addListener (&host);
    }

    ~AmountKnob() override
    {
        attachment.reset();
        // The listener is declared last and so is destroyed before the processor, which would
        // otherwise keep a pointer to it.
        processor.removeListener (&host);
    }

    QuorvaneAudioProcessor processor;
    DragAndDropManager manager { processor };
    RecordingCommunication communication;
    std::vector<juce::String> secondSources;
    // The callback writes into the vector declared just above, which therefore outlives the knob.
    MatrixAmpSlider knob { manager, communication, "NONE1", true, [this] (juce::String id) { secondSources.push_back (id); } };
    // The skew is symmetric, bending the range equally on both sides of its middle, so 0 stays
    // exactly halfway between -1 and 1.
    std::unique_ptr<IndependentTavrinSliderAttachment> attachment
        = std::make_unique<IndependentTavrinSliderAttachment> (knob, juce::NormalisableRange<double> (-1.0, 1.0, 0.001, 0.3, true));
    AnyParameter host;
};
} // namespace

TEST_F (AmountKnob, ReadsAndTakesAmountsWithTwoDecimals)
{
    EXPECT_EQ (knob.getTextFromValue (0.5), "0.50");
    EXPECT_EQ (knob.getTextFromValue (-1.0), "-1.00");
    // One step of the range is finer than the text shows: 0.001 rounds to "0.00".
    EXPECT_EQ (knob.getTextFromValue (0.001), "0.00");
    EXPECT_EQ (knob.getValueFromText ("0.25"), 0.25);
    // Text without a number reads as zero.
    EXPECT_EQ (knob.getValueFromText ("much"), 0.0);
}

TEST_F (AmountKnob, ValuesGiveLinearProportionsAndResetToZero)
{
    struct Case { double value; float proportion; };
    for (const auto& c : { Case { -1.0, 0.0f }, Case { 0.0, 0.5f }, Case { 1.0, 1.0f } })
    {
        SCOPED_TRACE (c.value);
        // A slider does not notify when its value stays the same, so a different value is set
        // silently first. The zero case therefore starts from 0.3.
        knob.setValue (c.value == 0.0 ? 0.3 : 0.0, juce::dontSendNotification);
        knob.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (knob.baseValue.load(), (float) c.value);
        EXPECT_EQ (knob.baseProportion.load(), c.proportion);
    }

    knob.setValue (0.7, juce::sendNotificationSync);
    // The click count of 2 marks the event as a double click, the first of two ways to reset.
    knob.mouseDoubleClick (mouseEvent (knob, { 20, 20 }, leftButton, { 20, 20 }, 2));
    EXPECT_EQ (knob.getValue(), 0.0);

    // Moves the knob off zero again, so that the zero below can only come from the alt-click.
    knob.setValue (-0.4, juce::sendNotificationSync);
    const juce::ModifierKeys altClick (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown (mouseEvent (knob, { 20, 20 }, altClick, { 20, 20 }));
    EXPECT_EQ (knob.getValue(), 0.0);
}

TEST_F (AmountKnob, DraggingTouchesNoParameterAndBeginsNoGesture)
{
    // The drag runs right and up, and both directions raise the value in the rotary style set by
    // the fixture.
    drag (knob, { 20, 20 }, { { 30, 10 }, { 40, 0 } });
    // Lets queued notifications arrive before the counters are read, so a late parameter change
    // would still be counted.
    runMessages();
    EXPECT_GT (knob.getValue(), 0.0);
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (host.gestures, 0);
}

TEST_F (AmountKnob, ADroppedSourceBecomesTheRowsSecondSourceAndNoNewRow)
{
    juce::Label modWheel;
    modWheel.setTitle ("MODWHEEL");
    const auto rowsBefore = processor.connections.size();

    // Description and position are left empty: the label's title alone names the source.
    knob.itemDropped ({ {}, &modWheel, {} });

    EXPECT_EQ (secondSources, (std::vector<juce::String> { "MODWHEEL" }));
    EXPECT_TRUE (knob.isModulated);
    // The drop reports its source through the callback and adds no connection to the processor
    // itself.
    EXPECT_EQ (processor.connections.size(), rowsBefore);
}

TEST (TavrinLabel, ItsNameIsItsText)
{
    const TavrinLabel wave ("Wave");
    EXPECT_EQ (wave.getName(), "Wave");
    EXPECT_EQ (wave.getText(), "Wave");

    const TavrinTitleLabel title ("FILTER");
    EXPECT_EQ (title.getName(), "FILTER");
    EXPECT_EQ (title.getText(), "FILTER");

    const TavrinLabel empty;
    EXPECT_TRUE (empty.getName().isEmpty());
    EXPECT_TRUE (empty.getText().isEmpty());
}
