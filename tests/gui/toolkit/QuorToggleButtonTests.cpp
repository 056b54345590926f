// The on/off switch: what a click writes (as the editor's own change), how
// the parameter's changes from any thread reach it, its disc, and a button
// that goes while its repaint is still queued.
#include "gui/GuiTestSupport.h"
#include "gui/toolkit/KnobTestSupport.h"
#include "gui/toolkit/Palette.h"
#include "gui/toolkit/QuorToggleButton.h"
#include "processor/QuorvaneAudioProcessor.h"

#include <thread>

using namespace knobtest;

namespace
{
// Each test gets a fresh processor, so parameters start from their defaults. Buttons are locals of
// the tests and go before the processor whose parameters they listen to.
class Toggle : public ::testing::Test
{
protected:
    // Takes the normalised 0 to 1 value and tells listeners on the calling thread, which is why
    // tests call it from a std::thread to play the host.
    void setParameter (const juce::String& id, float normalised)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }

    // A user's click, as the framework delivers it.
    void click (QuorToggleButton& button)
    {
        // triggerClick only posts a message, so the button changes nothing until the message loop
        // has run.
        button.triggerClick();
        runMessages();
    }

    QuorvaneAudioProcessor processor;
};

const auto onColour = Palette::accentRed;
// 0x33 is 51 of 255, a fifth of full alpha: on and off differ in opacity alone.
const auto offColour = Palette::accentRed.withAlpha ((juce::uint8) 0x33);
} // namespace

TEST_F (Toggle, AClickWritesOneWhenOffAndZeroWhenOnWithoutAGesture)
{
    QuorToggleButton button ("Active", processor.parameters, "OSC1ON");
    button.setSize (40, 20);
    ASSERT_TRUE (button.state) << "the oscillator starts on";
    // Attached after the button is built, so the recorder hears only what the clicks write.
    HostRecorder host (*processor.parameters.getParameter ("OSC1ON"));

    click (button);
    // Asserted, not expected: a missing write must end the test before values[0] is read.
    ASSERT_EQ (host.values.size(), 1u);
    EXPECT_EQ (host.values[0], 0.0f);
    EXPECT_FALSE (button.state);

    click (button);
    ASSERT_EQ (host.values.size(), 2u);
    EXPECT_EQ (host.values[1], 1.0f);
    EXPECT_TRUE (button.state);
    EXPECT_EQ (host.gestureStarts, 0);
}

TEST_F (Toggle, AClickIsTheEditorsChangeSoAnOscillatorSwitchGivesTheCountBack)
{
    QuorToggleButton button ("Active", processor.parameters, "OSC7ON");
    auto* count = processor.parameters.getParameter ("MACROOSCNUM");

    // The host switching one off leaves the count as it is; a click does not.
    setParameter ("OSC6ON", 0.0f);
    processor.messageThreadRequests.runPending();
    EXPECT_EQ (count->convertFrom0to1 (count->getValue()), 7.0f);
    // With 6 already off and 7 now switched off by the user, the count falls past 6 to 5.
    click (button);
    processor.messageThreadRequests.runPending();
    EXPECT_EQ (count->convertFrom0to1 (count->getValue()), 5.0f);
}

TEST_F (Toggle, AnyNonZeroValueShowsOnAlsoFromTheHostsThread)
{
    // Set before the button exists, so the constructor itself has to read the value; no later
    // change would correct it.
    setParameter ("SCOPEON", 0.0f);
    QuorToggleButton button ("Scope", processor.parameters, "SCOPEON");
    button.setBounds (0, 0, 40, 20);
    guitest::TestEditorFrame frame;
    frame.hold (button);
    button.onColour = onColour;
    button.offColour = offColour;
    EXPECT_FALSE (button.state) << "built while the parameter is 0";

    std::vector<bool> heard;
    std::thread::id heardOn;
    button.onStateChange = [&] (bool on) { heard.push_back (on); heardOn = std::this_thread::get_id(); };

    std::thread host ([this] { setParameter ("SCOPEON", 0.3f); });
    // The join makes sure the write has finished, so the unchanged state below is not just a
    // matter of timing.
    host.join();
    EXPECT_FALSE (button.state) << "another thread's change waits for the editor's clock";
    EXPECT_TRUE (heard.empty());
    frame.editorClock.tick();
    EXPECT_TRUE (button.state);
    EXPECT_EQ (heardOn, std::this_thread::get_id()) << "owners hear on the message thread";
    EXPECT_TRUE (guitest::pixelNear (guitest::snapshot (button, 40, 20), 20, 10, onColour, 2));

    // Between two non-zero values: told again.
    setParameter ("SCOPEON", 0.8f);
    // Both writes come from the message thread and reach the owner without a tick: 0.8 repeats
    // true, 0 gives false.
    setParameter ("SCOPEON", 0.0f);
    EXPECT_EQ (heard, (std::vector<bool> { true, true, false }));
    EXPECT_TRUE (guitest::pixelNear (guitest::snapshot (button), 20, 10, offColour, 2));
}

TEST_F (Toggle, ADiscOfFourFifthsOfTheShorterSideCentred)
{
    QuorToggleButton button ("Active", processor.parameters, "OSC1ON");
    button.onColour = onColour;

    // 40 × 20: the disc is 16 across with its square at (12, 2).
    const auto image = guitest::snapshot (button, 40, 20);
    EXPECT_TRUE (guitest::pixelNear (image, 20, 10, onColour, 0));
    // 0.8 × 20 = 16 and (40 − 16) / 2 = 12, so the disc covers x 12 to 27. Edge pixels are
    // smoothed, hence the wide tolerance; 10 and 29 lie clear outside.
    EXPECT_TRUE (guitest::pixelNear (image, 12, 10, onColour, 60)) << "left edge";
    EXPECT_TRUE (guitest::pixelNear (image, 27, 10, onColour, 60)) << "right edge";
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (29, 10).getAlpha(), 0);
    EXPECT_TRUE (guitest::pixelNear (image, 20, 2, onColour, 60)) << "top edge";
    EXPECT_EQ (image.getPixelAt (20, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 19).getAlpha(), 0);

    // With no height the shorter side is 0, and so is the disc.
    EXPECT_EQ (guitest::countPixels (guitest::snapshot (button, 40, 0), [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F (Toggle, AButtonDeletedWithItsRepaintQueuedIsLeftAlone)
{
    auto button = std::make_unique<QuorToggleButton> ("Active", processor.parameters, "OSC1ON");
    std::thread host ([this] { setParameter ("OSC1ON", 0.0f); });
    host.join();
    // No messages run between the write and this reset, so whatever the write queued is still
    // pending when the button goes.
    button.reset();
    setParameter ("OSC1ON", 1.0f);   // no listener left behind
    runMessages (30);
    SUCCEED() << "the sanitizer build checks that nothing touched the deleted button";
}
