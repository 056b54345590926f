// The effects' band sliders: two parameters on one two-thumb slider, kept in
// step both ways and on every thread, and their look.
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/TwoThumbSliderLAF.h"
#include "gui/toolkit/TwoValueSliderAttachment.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace knobtest;

namespace
{
// Ties one two-thumb slider to a pair of frequency parameters through the attachment, then changes
// either side and checks the other. A change made on the message thread shows in the slider at
// once, while one from another thread arrives only when messages run, so those tests pump messages
// before they look. Thumb drags also notify through a message. Tests set the parameters first and
// attach afterwards, so the slider starts from known values. The last part of the drawing is
// tested on its own by calling the look directly.
class BandSlider : public ::testing::Test
{
protected:
    BandSlider()
    {
        slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setBounds (0, 0, 1000, 30);
        frame.hold (slider);
    }

    // The attachment goes while the slider and the parameters it was built on still exist. Being
    // declared last, it would also be the first member destroyed.
    ~BandSlider() override { attachment.reset(); }

    void attach (const juce::String& lower = "CHORUSHP", const juce::String& upper = "CHORUSLP")
    {
        // The new attachment is built before the assignment destroys the old one, so without a
        // reset() in between both exist for a moment.
        attachment = std::make_unique<TwoValueSliderAttachment> (processor.parameters, lower, upper, slider);
    }

    void setHertz (const juce::String& id, float hertz)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // The host-facing setter takes a value from 0 to 1, so the frequency is first converted
        // through the parameter's own range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (hertz));
    }

    // The raw value is the plain one, already in hertz, and it is atomic, so it can be read while
    // another thread sets the parameter.
    float hertz (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    QuorvaneAudioProcessor processor;
    guitest::TestEditorFrame frame;   // its clock carries other threads' changes to the slider
    juce::Slider slider;
    std::unique_ptr<TwoValueSliderAttachment> attachment;
};
} // namespace

TEST_F (BandSlider, EachEffectsPairSpansTwentyToTwentyOneThousandWithItsThumbsOnTheParameters)
{
    const std::pair<const char*, const char*> pairs[] {
        { "CHORUSHP", "CHORUSLP" }, { "DELAYHPF", "DELAYLPF" }, { "FLUTTERHP", "FLUTTERLP" }, { "REVERBHP", "REVERBLP" },
    };

    for (const auto& [lower, upper] : pairs)
    {
        SCOPED_TRACE (lower);
        // Set before attaching, and nothing moves the slider afterwards, so the thumbs checked
        // below must have been placed by the attachment as it was built.
        setHertz (lower, 150.0f);
        setHertz (upper, 9000.0f);
        attach (lower, upper);
        EXPECT_EQ (slider.getMinimum(), 20.0);
        EXPECT_EQ (slider.getMaximum(), 21000.0);
        EXPECT_NEAR (slider.getMinValue(), 150.0, 0.01);
        EXPECT_NEAR (slider.getMaxValue(), 9000.0, 0.01);
        EXPECT_NEAR (slider.getSkewFactor(), 0.3, 1.0e-6);
    }
}

TEST_F (BandSlider, ALowerValueAboveTheUpperDependsOnTheThreadAndWritesNeitherBack)
{
    for (const bool fromHostThread : { true, false })
    {
        SCOPED_TRACE (fromHostThread ? "host thread" : "message thread");
        setHertz ("CHORUSHP", 100.0f);
        setHertz ("CHORUSLP", 1000.0f);
        attach();

        if (fromHostThread)
        {
            std::thread host ([this] { setHertz ("CHORUSHP", 5000.0f); });
            host.join();
            // Joining only ends the write; the slider follows once messages run. It starts at 100,
            // and the expected 1000 lies beyond 500, so the wait ends when the change has arrived.
            runMessagesUntil ([this] { return slider.getMinValue() > 500.0; });
        }
        else
        {
            // No messages are run on this path: the slider has to follow within the call.
            setHertz ("CHORUSHP", 5000.0f);
        }

        // From the other thread the lower thumb stops at the upper one, so both stand at 1000. On
        // the message thread it pushes the upper one along, so both stand at 5000. The parameters
        // keep 5000 and 1000 either way.
        const auto expected = fromHostThread ? 1000.0 : 5000.0;
        EXPECT_NEAR (slider.getMinValue(), expected, 0.01);
        EXPECT_NEAR (slider.getMaxValue(), expected, 0.01);
        EXPECT_NEAR (hertz ("CHORUSHP"), 5000.0f, 0.01f);
        EXPECT_NEAR (hertz ("CHORUSLP"), 1000.0f, 0.01f);
        // Detached here so that the values set at the start of the next round do not move the
        // slider through the old attachment.
        attachment.reset();
    }
}

TEST_F (BandSlider, DraggingTheUpperThumbWritesOnlyItsParameterWithBothInAGesture)
{
    setHertz ("CHORUSHP", 100.0f);
    setHertz ("CHORUSLP", 10000.0f);
    attach();
    // The recorders start after attach(), so they hold only what the drag causes.
    HostRecorder lowerHost (*processor.parameters.getParameter ("CHORUSHP"));
    HostRecorder upperHost (*processor.parameters.getParameter ("CHORUSLP"));

    // The thumb's pixel position is asked from the slider, because the skewed range makes it hard
    // to tell from the value. The drag's y of 15 is half the slider's height.
    const auto upper = slider.getPositionOfValue (slider.getMaxValue());
    drag (slider, { upper, 15 }, { { upper - 30, 15 }, { upper - 60, 15 } });
    runMessages();   // a thumb drag notifies asynchronously

    EXPECT_LT (hertz ("CHORUSLP"), 9000.0f);
    EXPECT_FALSE (upperHost.values.empty());
    EXPECT_TRUE (lowerHost.values.empty());
    EXPECT_NEAR (hertz ("CHORUSHP"), 100.0f, 0.01f);
    // Both parameters get one complete gesture, although only the upper one receives values.
    EXPECT_EQ (lowerHost.gestureStarts, 1);
    EXPECT_EQ (lowerHost.gestureEnds, 1);
    EXPECT_EQ (upperHost.gestureStarts, 1);
    EXPECT_EQ (upperHost.gestureEnds, 1);
}

TEST_F (BandSlider, ARightButtonDragWritesNothing)
{
    setHertz ("CHORUSHP", 100.0f);
    setHertz ("CHORUSLP", 10000.0f);
    attach();

    const auto saved = juce::ModifierKeys::currentModifiers;
    // This value is shared by the whole process, so it is set for the drag and put back afterwards
    // for the tests that follow.
    juce::ModifierKeys::currentModifiers = rightButton;
    const auto upper = slider.getPositionOfValue (slider.getMaxValue());
    drag (slider, { upper, 15 }, { { upper - 60, 15 } }, rightButton);
    // Run before the modifiers are restored: the slider's notification is asynchronous, and it has
    // to arrive while the right button still counts as down.
    runMessages();
    juce::ModifierKeys::currentModifiers = saved;

    // Shows that the drag took hold; without it, an unchanged parameter would prove nothing.
    EXPECT_LT (slider.getMaxValue(), 9000.0) << "the slider moves";
    EXPECT_NEAR (hertz ("CHORUSLP"), 10000.0f, 0.01f) << "the parameter does not";
}

TEST_F (BandSlider, ThumbsAreTwoUnitsWideAndTheirOutlinesDimWhenDisabled)
{
    guitest::ScopedGuiScale scale (1000);   // a unit of 5.5, drawn as 5
    TwoThumbSliderLAF look;

    // At the base of the lower thumb (minimum at x 50, height 30: the base at y 25).
    const auto image = guitest::render (200, 30, [&] (juce::Graphics& g)
    {
        look.drawLinearSlider (g, 0, 0, 200, 30, 0.0f, 50.0f, 150.0f, juce::Slider::TwoValueHorizontal, slider);
    });
    // Row 24 is just above the base. With a unit drawn as 5, a thumb two units wide spans x 45 to
    // 55, so 46 and 53 fall inside it and 44 and 56 outside.
    const auto thumbAt = [&image] (int x) { return image.getPixelAt (x, 24).getAlpha() > 100; };
    EXPECT_TRUE (thumbAt (46));
    EXPECT_TRUE (thumbAt (53));
    EXPECT_FALSE (thumbAt (44));
    EXPECT_FALSE (thumbAt (56));

    // Ten times larger, the outline (0.3 wide) becomes visible on its own just
    // below the lower thumb's base; the fill keeps 0xcc either way.
    const auto outlineAndFill = [&]
    {
        const auto big = guitest::render (200, 120, [&] (juce::Graphics& g)
        {
            // The area of 20 by 12 fills the image of 200 by 120, the lower thumb at 5 lands on x
            // 50, and an outline of 0.3 becomes 3 pixels wide.
            g.addTransform (juce::AffineTransform::scale (10.0f));
            look.drawLinearSlider (g, 0, 0, 20, 12, 0.0f, 5.0f, 15.0f, juce::Slider::TwoValueHorizontal, slider);
        });
        return std::make_pair (big.getPixelAt (50, 100), big.getPixelAt (50, 95));
    };

    auto [outline, fill] = outlineAndFill();
    EXPECT_TRUE (guitest::coloursNear (outline, Palette::cyan.withAlpha ((juce::uint8) 0xb2), 6)) << guitest::describe (outline);
    EXPECT_TRUE (guitest::coloursNear (fill, Palette::cyan.withAlpha ((juce::uint8) 0xcc), 6)) << guitest::describe (fill);

    slider.setEnabled (false);
    // Draws again with the same lambda, which passes the slider by reference and so picks up its
    // disabled state. The outline's alpha halves from 0xb2 (178) to 0x59 (89), while the fill
    // stays the same.
    std::tie (outline, fill) = outlineAndFill();
    EXPECT_TRUE (guitest::coloursNear (outline, Palette::cyan.withAlpha ((juce::uint8) 0x59), 6)) << guitest::describe (outline);
    EXPECT_TRUE (guitest::coloursNear (fill, Palette::cyan.withAlpha ((juce::uint8) 0xcc), 6)) << guitest::describe (fill);
}

TEST_F (BandSlider, ChangesFromAnotherThreadReapplyBothThumbsFromTheLastValuesReceived)
{
    setHertz ("CHORUSHP", 100.0f);
    setHertz ("CHORUSLP", 10000.0f);
    attach();

    // Automation of both limits for a while, with the message thread drawing
    // on the values as they come.
    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        // The lower limit moves between 100 and 139 and the upper between 8000 and 8290, so the
        // two never cross and no thumb is held back by the other.
        for (int i = 0; i < 400; ++i)
        {
            setHertz ("CHORUSHP", 100.0f + (float) (i % 40));
            setHertz ("CHORUSLP", 8000.0f + (float) (i % 30) * 10.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
        // The final pair lies outside the values used in the loop, so it cannot be mistaken for an
        // earlier one. The flag is set after both writes.
        setHertz ("CHORUSHP", 300.0f);
        setHertz ("CHORUSLP", 5000.0f);
        done = true;
    });
    while (! done)
        runMessages (2);
    host.join();

    // The last change may still be waiting when the thread ends, so messages run until the upper
    // thumb arrives. The lower limit was written before it and must be in place by then.
    EXPECT_TRUE (runMessagesUntil ([this] { return std::abs (slider.getMaxValue() - 5000.0) < 0.01; }));
    EXPECT_NEAR (slider.getMinValue(), 300.0, 0.01);
    EXPECT_NEAR (hertz ("CHORUSHP"), 300.0f, 0.01f) << "nothing written back";
    EXPECT_NEAR (hertz ("CHORUSLP"), 5000.0f, 0.01f);
}
