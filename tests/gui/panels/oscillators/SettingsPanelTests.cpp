// The "SETTINGS" page: where its knob sits, its captions, switches that
// follow their parameters from any thread, and the credits request.
#include "OscPanelTestSupport.h"
#include "gui/panels/oscillators/SettingsPanel.h"
#include "gui/toolkit/Palette.h"

namespace
{
// Drives the settings page in a frame whose scale and clock the tests control. Layout is checked
// at two editor widths, and the speed knob is moved to both ends of its range to see what it
// writes. Changes from the host's thread wait for a tick before the controls show them, while a
// click acts at once. The credits button passes its click on to whatever callback the owner has
// installed.
class SettingsPanelTest : public osctest::PanelFixture
{
protected:
    void SetUp() override { show (panel, 640, 330); }

    SettingsPanel panel { sizer, processor.parameters, processor, dragAndDrop, communication };
};
} // namespace

TEST_F (SettingsPanelTest, KnobAtTenUnitsWithItsCaptionsAndSwitches)
{
    for (const int editorWidth : { 1000, 600 })
    {
        SCOPED_TRACE (editorWidth);
        frame.editorScale = EditorScale::forWidth (editorWidth, 72);
        // The panel's own size stays the same when the scale changes, so nothing else would
        // trigger a new layout.
        panel.resized();
        const auto g = frame.editorScale.unit;
        EXPECT_EQ (panel.speedKnob.getBounds(),
                   juce::Rectangle<int> ((int) (10 * g), (int) (10 * g), (int) (7 * g), (int) (7 * g)));
    }

    EXPECT_EQ (panel.speedLabel.getText(), "SYNTH SPEED");
    EXPECT_EQ (panel.lowLabel.getText(), "LOW");
    EXPECT_EQ (panel.extremeLabel.getText(), "EXTREME");
    EXPECT_EQ (panel.scopeLabel.getText(), "SCOPE ON");
    EXPECT_EQ (panel.freeOscLabel.getText(), "FREE OSC");
    for (auto* toggle : { &panel.scopeToggle, &panel.freeOscToggle })
    {
        EXPECT_EQ (toggle->onColour, Palette::cyan);
        // 0x33 is 51 of 255, a fifth of full opacity.
        EXPECT_EQ (toggle->offColour, Palette::cyan.withAlpha ((juce::uint8) 0x33));
    }

    // Fully left writes 0 and fully right 1 (a drag notifies at once).
    panel.speedKnob.setValue (panel.speedKnob.getMinimum(), juce::sendNotificationSync);
    EXPECT_EQ (normalised ("SYNTHQUALITY"), 0.0f);
    panel.speedKnob.setValue (panel.speedKnob.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (normalised ("SYNTHQUALITY"), 1.0f);
}

TEST_F (SettingsPanelTest, SwitchesFollowTheHostAndCreditsAskTheOwner)
{
    auto& recorder = liveviews::RepaintRecorder::installOn (panel.freeOscToggle);
    recorder.reset(); // installing it repaints once
    automateFromHostThread ({ { "RANDOMOSCPHASE", 0.0f }, { "SCOPEON", 0.0f }, { "SYNTHQUALITY", 0.25f } });
    EXPECT_TRUE (panel.freeOscToggle.state) << "the host's thread only stores the change";
    EXPECT_TRUE (recorder.areas.empty());
    frame.editorClock.tick();
    EXPECT_FALSE (panel.freeOscToggle.state);
    EXPECT_FALSE (panel.scopeToggle.state);
    EXPECT_FALSE (recorder.areas.empty());
    EXPECT_NEAR (panel.speedKnob.getValue(), 0.25, 1.0e-3);
    runMessages (30);
    EXPECT_EQ (recorder.offMessageThread, 0);

    // Calls the handler directly, so no message loop is needed. The host has just switched the
    // scope off, so the click turns it back on.
    panel.scopeToggle.onClick();
    EXPECT_EQ (normalised ("SCOPEON"), 1.0f);
    EXPECT_TRUE (panel.scopeToggle.state);

    int credits = 0;
    panel.creditsButton.onClick(); // nothing installed yet: nothing happens
    panel.onCreditsClicked = [&] { ++credits; };
    panel.creditsButton.onClick();
    panel.creditsButton.onClick();
    // Three clicks but two counted, because the first came before the callback was installed.
    EXPECT_EQ (credits, 2);
    EXPECT_EQ (panel.creditsButton.getButtonText(), "CREDITS");
}
