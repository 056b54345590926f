// The coarse pitch knob: whole steps, three pixels a step, each drag event on
// its own; the range holds; a right press opens the popup with its
// connections instead of moving it.
#include "OscPanelTestSupport.h"
#include "gui/panels/oscillators/CoarseSlider.h"
#include "gui/toolkit/TavrinSliderAttachment.h"

namespace
{
class CoarseSliderTest : public osctest::PanelFixture
{
protected:
    void SetUp() override
    {
        knob.setBounds (0, 100, 40, 40);
        frame.hold (knob);
        setupRotaryKnob (knob, caption, processor.parameters, "OSC1COARSE", attachment, frame);
    }

    // A press at y = 120 and one drag event per entry of ys.
    void dragThrough (std::initializer_list<float> ys, juce::ModifierKeys buttons = knobtest::leftButton,
                      float x = 20.0f)
    {
        // Only distances from this point matter. A smaller y is further up and raises the value.
        const juce::Point<float> from { 20.0f, 120.0f };
        knob.mouseDown (knobtest::mouseEvent (knob, from, buttons, from));
        for (auto y : ys)
            knob.mouseDrag (knobtest::mouseEvent (knob, { x, y }, buttons, from, 1, true));
        // The release reuses the last entry, so ys must not be empty.
        knob.mouseUp (knobtest::mouseEvent (knob, { x, *(ys.end() - 1) }, buttons.withoutMouseButtons(), from, 1, true));
    }

    CoarseSlider knob { dragAndDrop, "OSC1COARSE", processor.modMatrixInterface, communication, true };
    juce::Label caption;
    // Declared after the knob, so the attachment is destroyed while the knob it connects still
    // exists.
    std::unique_ptr<TavrinSliderAttachment> attachment;
};
} // namespace

TEST_F (CoarseSliderTest, EachDragEventStepsByItsOwnDistanceOverThreeAndWritesTheParameter)
{
    struct Case
    {
        const char* what;
        double start;
        std::initializer_list<float> ys;
        double expected;
    };
    // Each event moves the value by its distance from the previous event over three, then rounds.
    // Two pixels give 0.67, so one step, and five give 1.67, so two. Six single pixels each give
    // 0.33 and round away, though together they would make two steps. From 3.4 a single pixel
    // reaches 3.73 and snaps to 4. From 48, 60 pixels up would give 68, and the range stops it.
    const Case cases[] {
        { "one 30-pixel event up adds 10", 0.0, { 90.0f }, 10.0 },
        { "1-pixel events change nothing", 0.0, { 119.0f, 118.0f, 117.0f, 116.0f, 115.0f, 114.0f }, 0.0 },
        { "2 pixels down take one step", 0.0, { 122.0f }, -1.0 },
        { "5 pixels take two", 0.0, { 115.0f }, 2.0 },
        { "a fraction snaps on a 1-pixel event past the half", 3.4, { 119.0f }, 4.0 },
        { "the top holds", 48.0, { 60.0f }, 48.0 },
        { "the bottom holds", -48.0, { 200.0f }, -48.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets the knob without notifying, so the parameter does not follow the start value.
        knob.setValue (c.start, juce::dontSendNotification);
        dragThrough (c.ys);
        EXPECT_EQ (knob.getValue(), c.expected);
        // When the drag changes nothing, the parameter may still hold an earlier case's value, so
        // it is compared only after a change.
        if (c.expected != c.start)
        {
            EXPECT_FLOAT_EQ (osctest::plainValue (processor.parameters, "OSC1COARSE"), (float) c.expected);
        }
    }
}

TEST_F (CoarseSliderTest, HorizontalMovementDoesNothing)
{
    knob.setValue (5.0, juce::dontSendNotification);
    // x jumps by 280 pixels while y stays at the press height, so a knob that counted sideways
    // travel would move.
    dragThrough ({ 120.0f, 120.0f }, knobtest::leftButton, 300.0f);
    EXPECT_EQ (knob.getValue(), 5.0);
}

TEST_F (CoarseSliderTest, ARightPressOpensThePopupWithTheConnectionsAndItsDragStillSteps)
{
    knob.setValue (2.0, juce::dontSendNotification);
    const juce::Point<float> at { 20.0f, 120.0f };
    knob.mouseDown (knobtest::mouseEvent (knob, at, knobtest::rightButton, at));

    // Ends the test when no call was recorded, since the lines below read the first one.
    ASSERT_EQ (communication.calls.size(), 1u);
    EXPECT_EQ (communication.calls[0].knob, &knob);
    EXPECT_EQ (communication.calls[0].matrix, &processor.modMatrixInterface);
    EXPECT_EQ (communication.calls[0].value, 2.0f);
    EXPECT_EQ (communication.calls[0].minimum, -48.0f);
    EXPECT_EQ (communication.calls[0].maximum, 48.0f);
    EXPECT_EQ (knob.getValue(), 2.0);

    // Nine pixels up from the press at 120 make three steps, from 2 to 5, so the right button does
    // not block dragging.
    knob.mouseDrag (knobtest::mouseEvent (knob, { 20.0f, 111.0f }, knobtest::rightButton, at, 1, true));
    EXPECT_EQ (knob.getValue(), 5.0);
}
